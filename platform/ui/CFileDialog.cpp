/*
 * Turns the dialog's settings into a request for the current display and waits in a nested loop
 * for the answer that carries the same request id. An accepted path gets the default extension
 * when its name has none and is then kept in m_path. The name, extension and title getters cut
 * their result out of m_path at each call, so they mean something only after DoModal has returned
 * IDOK.
 */
#include "platform/ui/CFileDialog.h"

#include <mutex>

#include "platform/ui/AnswerWait_p.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/Message.h"
#include "platform/ui/ModelLock.h"

namespace {

// The name part of a path: after the last '/' (or '\').
std::string::size_type NameStart(const std::string& path) {
    // With no separator the whole string is the name. "/a.b/c" has its last slash at 4, so the
    // name starts at 5.
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog != FALSE), m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName ? fileName : ""), m_flags(flags), m_filter(filter ? filter : ""), m_parent(parent) {
}

INT_PTR CFileDialog::DoModal() {
    plat::FileDialogRequest request;
    request.id = plat::NewRequest();
    request.open = m_open;
    request.title = m_title;
    request.defaultExtension = m_defaultExtension;
    request.fileName = m_fileName;
    request.filter = m_filter;
    request.initialDirectory = m_initialDirectory;
    request.flags = m_flags;
    request.thread = plat::GetCurrentThreadId();
    // Without a parent the active window becomes the owner, and id 0 stands for no owner at all.
    CWnd* owner = m_parent ? m_parent->GetTopLevelParent() : CWnd::GetActiveWindow();
    request.owner = owner ? plat::ToWindowId(owner->GetSafeHwnd()) : 0;
    bool shown = false;
    {
        // The lock covers only the hand-over. Held during the wait, it would block other threads
        // that need the model for as long as the dialog is open.
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        if (plat::Display* display = plat::CurrentDisplay()) {
            display->ShowFileDialog(request);
            shown = true;
        }
    }
    // With no display the request is answered here as cancelled, so the wait below finds an
    // answer.
    if (!shown)
        plat::DeliverAnswer(request.id, IDCANCEL, CString());
    plat::Answer answer = plat::WaitForAnswer(request.id, MSGF_DIALOGBOX);
    if (shown) {
        std::lock_guard<std::recursive_mutex> lock(plat::ModelMutex());
        // The display is looked up again because the current one may have changed during the wait.
        if (plat::Display* display = plat::CurrentDisplay())
            display->FileDialogClosed(request.id);
    }
    if (!answer.answered || answer.code != IDOK || answer.path.IsEmpty())
        return IDCANCEL;
    std::string path = answer.path.str();
    // The search starts at the name, so a dot in a folder does not count: with "txt", "/a.b/c"
    // becomes "/a.b/c.txt", while "/a.b/c.md" stays as it is.
    if (!m_defaultExtension.IsEmpty() && path.find('.', NameStart(path)) == std::string::npos)
        path += "." + m_defaultExtension.str();
    m_path = path;
    return IDOK;
}

CString CFileDialog::GetFileName() const {
    return CString(m_path.str().substr(NameStart(m_path.str())));
}

CString CFileDialog::GetFileExt() const {
    std::string name = GetFileName().str();
    // The last dot decides: "a.tar.gz" has the extension "gz" and the title "a.tar".
    auto dot = name.rfind('.');
    return dot == std::string::npos ? CString() : CString(name.substr(dot + 1));
}

CString CFileDialog::GetFileTitle() const {
    std::string name = GetFileName().str();
    auto dot = name.rfind('.');
    return CString(dot == std::string::npos ? name : name.substr(0, dot));
}
