/*
 * Keeps a document's title, path, modified flag and view list, and moves its contents to and from
 * disk through Serialize. A load first keeps a copy of the old contents to fall back on, and a
 * save collects its bytes before the file is touched. SaveModified and DoFileSave lead through
 * DoSave to OnSaveDocument, which clears the modified flag only after the write succeeds; DoSave
 * then adopts the new path.
 */
#include "platform/ui/CDocument.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/TextFile.h"
#include "platform/os/TranscriptFile.h"
#include "platform/ui/CDocTemplate.h"
#include "platform/ui/CFile.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/CFrameWnd.h"
#include "platform/ui/CView.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/MessageBox.h"

namespace {

// The file is replaced only once its new contents are all on disk, so a failed write keeps the
// old file. A link, a device or a pipe at the name is refused, never written or replaced. False
// with the reason, as the refusal or the system says it.
bool WriteDocumentFile(const char* path, const std::vector<unsigned char>& bytes, CString& reason) {
    int error = 0;
    if (plat::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()), error))
        return true;
    reason = plat::TranscriptFile::ErrorText(error).c_str();
    return false;
}

}  // namespace

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_path.Empty();
    SetTitle("Untitled");
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path) {
    CFile file;
    CString reason;
    // The open comes before anything is cleared, so an unreadable path leaves the document
    // untouched.
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &reason)) {
        AfxMessageBox(CString("Failed to open document.\n") + path + "\n" + reason, MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A short or malformed file must not cost the document that is open: its contents are kept
    // and put back when the load fails.
    std::vector<unsigned char> kept;
    CArchive keep(&kept, CArchive::store);
    Serialize(keep);
    DeleteContents();
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    // A short read sets the archive's failed flag for good, so one test after Serialize covers the
    // whole load. The path is not set here; the template does that after success.
    if (!ar.Failed()) {
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    AfxMessageBox(CString("Unexpected file format.\n") + path, MB_ICONEXCLAMATION);
    // Clears whatever was loaded from the bad file, so the restore starts from empty contents.
    DeleteContents();
    CArchive restore(&kept, CArchive::load);
    Serialize(restore);
    return FALSE;
}

BOOL CDocument::OnSaveDocument(const char* path) {
    // The whole document is stored in memory first: the file is written only in one piece.
    std::vector<unsigned char> bytes;
    CArchive ar(&bytes, CArchive::store);
    Serialize(ar);
    ar.Close();
    // Stands when the archive itself failed, since WriteDocumentFile is then not called; a failed
    // write replaces it.
    CString reason = "the document could not be stored";
    if (ar.Failed() || !WriteDocumentFile(path, bytes, reason)) {
        AfxMessageBox(CString("Failed to save document.\n") + path + "\n" + reason, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    DeleteContents();
}
void CDocument::DeleteContents() {}
void CDocument::Serialize(CArchive&) {}

// A null or empty path asks for one, and a cancelled dialog returns FALSE. With replace FALSE the
// file is written but the document keeps its path and title.
BOOL CDocument::DoSave(const char* path, BOOL replace) {
    CString target = path ? path : "";
    if (target.IsEmpty()) {
        CString ext;
        CString filterName;
        if (m_template) {
            m_template->GetDocString(ext, CDocTemplate::filterExt);
            m_template->GetDocString(filterName, CDocTemplate::filterName);
        }
        // With name "Text" and extension ".txt" the filter becomes "Text|*.txt|All Files
        // (*.*)|*.*||", and the default extension below loses its dot.
        CString filter = filterName.IsEmpty() ? CString() : filterName + "|*" + ext + "|";
        filter += "All Files (*.*)|*.*||";
        CString extension = ext.GetLength() > 0 && ext[0] == '.' ? ext.Mid(1) : ext;
        CFileDialog dialog(FALSE, extension.IsEmpty() ? nullptr : extension.GetString(), m_title,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        target = dialog.GetPathName();
    }
    if (!OnSaveDocument(target))
        return FALSE;
    if (replace)
        SetPathName(target);
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    return DoSave(m_path.IsEmpty() ? nullptr : m_path.GetString());
}

// TRUE means the caller may replace the contents. Yes returns the result of the save, so a failed
// write or a cancelled file dialog also stops the caller; No returns TRUE with the modified flag
// still set.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString question;
    question.Format("Save changes to %s?", m_title.GetString());
    switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::SetTitle(const char* title) {
    m_title = title ? title : "";
    for (CView* view : m_views)
        if (auto* frame = dynamic_cast<CFrameWnd*>(view->GetParent()))
            frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(const char* path, BOOL addToRecentList) {
    m_path = plat::FullPath(path);
    std::string name = m_path.str();
    auto slash = name.find_last_of("/\\");
    SetTitle(slash == std::string::npos ? name.c_str() : name.substr(slash + 1).c_str());
    if (addToRecentList && AfxGetApp())
        AfxGetApp()->AddToRecentFileList(m_path);
}

void CDocument::AddView(CView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// The loop runs on m_views itself, so an OnUpdate must not add or remove views. A null sender
// updates every view.
void CDocument::UpdateAllViews(CView* sender, LPARAM hint) {
    for (CView* view : m_views)
        if (view != sender)
            view->OnUpdate(sender, hint, nullptr);
}

CView* CDocument::GetFirstView() const {
    return m_views.empty() ? nullptr : m_views.front();
}

BOOL CDocument::OnCmdMsg(UINT id, UINT code) {
    // Mapped handlers come first. The built-in saves return TRUE even when the save fails or is
    // cancelled, because the command was handled; Save As passes null so that the dialog appears
    // even when a path is known.
    if (CCmdTarget::OnCmdMsg(id, code))
        return TRUE;
    if (code != BN_CLICKED)
        return FALSE;
    if (id == ID_FILE_SAVE) {
        DoFileSave();
        return TRUE;
    }
    if (id == ID_FILE_SAVE_AS) {
        DoSave(nullptr);
        return TRUE;
    }
    return FALSE;
}
