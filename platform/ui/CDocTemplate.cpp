/*
 * Ties one resource id to the document, frame and view that factories build, and reads single
 * parts of that resource's string. OpenDocumentFile goes from the save prompt to the document,
 * then the frame with its view, then the contents, and calls InitialUpdateFrame last. Later calls
 * refill the same document object, while a frame whose window is gone is built anew.
 */
#include "platform/ui/CDocTemplate.h"

#include "platform/ui/CDocument.h"
#include "platform/ui/CFrameWnd.h"
#include "platform/ui/CView.h"
#include "platform/ui/CWinApp.h"

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : m_resourceId(resourceId), m_documentFactory(std::move(document)), m_frameFactory(std::move(frame)),
      m_viewFactory(std::move(view)) {
    m_docStrings.LoadString(resourceId);
}

CDocTemplate::~CDocTemplate() = default;

// Skips one '\n' per index, then takes the text up to the next. In "App\nDoc\n\nText", docName
// starts at 4 and gives "Doc"; fileNewName starts and ends at 8. A missing part and an empty one
// both return FALSE with out empty.
BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
    out.Empty();
    int start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i) {
        int nl = m_docStrings.Find('\n', start);
        if (nl < 0)
            return FALSE;
        start = nl + 1;
    }
    int end = m_docStrings.Find('\n', start);
    out = end < 0 ? m_docStrings.Mid(start) : m_docStrings.Mid(start, end - start);
    return !out.IsEmpty();
}

// The window is destroyed while the view and frame objects still exist; the document, declared
// first, outlives both.
CSingleDocTemplate::~CSingleDocTemplate() {
    if (m_frame && m_frame->IsWindow())
        m_frame->DestroyWindow();
    m_view.reset();
    m_frame.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible) {
    // The one document is about to be replaced (File New, File Open): its changes are offered
    // for saving first, and a Cancel keeps it.
    if (m_document && m_frame && m_frame->IsWindow() && !m_document->SaveModified())
        return nullptr;
    bool newFrame = false;
    if (!m_document) {
        m_document = m_documentFactory();
        m_document->m_template = this;
    }
    if (!m_frame || !m_frame->IsWindow()) {
        m_frame = m_frameFactory();
        m_view = m_viewFactory();
        if (!m_frame->LoadFrame(m_resourceId)) {
            m_view.reset();
            m_frame.reset();
            return nullptr;
        }
        m_view->CreateView(m_frame.get(), m_document.get());
        m_frame->SetActiveView(m_view.get());
        newFrame = true;
        if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
            app->m_pMainWnd = m_frame.get();
    }
    if (!path) {
        if (!m_document->OnNewDocument()) {
            // Only a window made by this call is taken down; a frame that was already open stays.
            if (newFrame)
                m_frame->DestroyWindow();
            return nullptr;
        }
        CString name;
        GetDocString(name, docName);
        m_document->SetTitle(name.IsEmpty() ? "Untitled" : name.GetString());
    } else {
        if (!m_document->OnOpenDocument(path)) {
            if (newFrame)
                m_frame->DestroyWindow();
            return nullptr;
        }
        m_document->SetPathName(path, FALSE);
    }
    m_frame->InitialUpdateFrame(m_document.get(), makeVisible);
    return m_document.get();
}
