#pragma once
// The single-document template: the resource id of its strings, menu and accelerators, and
// factories for the document, frame and view (in place of run-time class information).
// The template string has seven '\n'-separated parts: window title, document name, file new
// name, filter name, filter extension, registry file type id, registry file type name.
#include <functional>
#include <memory>

#include "platform/os/CString.h"
#include "platform/ui/CCmdTarget.h"

class CDocument;
class CFrameWnd;
class CView;

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<std::unique_ptr<CFrameWnd>()>;
    using ViewFactory = std::function<std::unique_ptr<CView>()>;

    CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view);
    ~CDocTemplate() override;

    BOOL GetDocString(CString& out, DocStringIndex index) const;
    UINT GetResourceId() const { return m_resourceId; }
    // Makes a new document (path null) or opens `path`; null when it fails or when the user
    // cancels saving the changes of the document it would replace.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) = 0;

protected:
    UINT m_resourceId;
    CString m_docStrings;
    DocumentFactory m_documentFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE) override;
    CDocument* GetDocument() const { return m_document.get(); }
    CFrameWnd* GetFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<CDocument> m_document;
    std::unique_ptr<CFrameWnd> m_frame;
    std::unique_ptr<CView> m_view;
};

// Typed factories: CSingleDocTemplate(128, plat::Make<CKalderDoc>, plat::Make<CMainFrame>, ...)
namespace plat {
template <typename T> std::unique_ptr<T> Make() {
    return std::make_unique<T>();
}
}  // namespace plat
