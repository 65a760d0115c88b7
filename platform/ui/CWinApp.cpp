/*
 * Keeps the application object reachable from anywhere, runs it on the program thread and supplies
 * the default file commands. RunApp fills in the names and arguments, attaches the thread and sets
 * the box title before InitInstance, which can therefore rely on them. The file commands, the
 * command line and the recent-file items lead to the first registered document template. The
 * recent list exists once LoadStdProfileSettings has run, and ExitInstance writes it back.
 */
#include "platform/ui/CWinApp.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os/PrivateProfile.h"
#include "platform/ui/CCommandLineInfo.h"
#include "platform/ui/CDocTemplate.h"
#include "platform/ui/CDocument.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/CFrameWnd.h"
#include "platform/ui/CRecentFileList.h"
#include "platform/ui/MessageBox.h"

namespace {

// The most recently constructed application object.
CWinApp* g_app = nullptr;

// The mutex and the title are function-local statics, built on first use, so they work even when
// called during static initialisation.
std::mutex& TitleMutex() {
    static std::mutex mutex;
    return mutex;
}

CString& Title() {
    static CString title;
    return title;
}

}  // namespace

namespace plat {

void SetAppTitle(const char* title) {
    std::lock_guard<std::mutex> lock(TitleMutex());
    Title() = title ? title : "";
}

// Returns its result by value under the lock, so the caller holds no reference to the shared
// title.
CString AppTitle() {
    std::lock_guard<std::mutex> lock(TitleMutex());
    return Title();
}

int RunApp(CWinApp& app, int argc, char** argv) {
    app.m_argc = argc;
    app.m_argv = argv;
    // m_pszExeName, and possibly m_pszAppName, point into this string, so it has to outlive this
    // call. "/opt/bin/editor" is cut to "editor".
    static thread_local std::string exeName;
    exeName = argc > 0 && argv[0] ? argv[0] : "";
    auto slash = exeName.find_last_of('/');
    if (slash != std::string::npos)
        exeName = exeName.substr(slash + 1);
    app.m_pszExeName = exeName.c_str();
    // A name given to the constructor takes precedence over the program's file name.
    if (!app.m_pszAppName)
        app.m_pszAppName = app.m_pszExeName;
    CString commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        // Arguments are joined without quoting, so one that contains blanks can't be told from
        // several. ParseCommandLine reads m_argv instead.
        commandLine += argv[i];
    }
    app.m_lpCmdLine = commandLine;
    // Attaching comes before InitInstance, so that AfxGetThread and the thread's queue are
    // available to it.
    app.AttachToCurrentThread();
    SetAppTitle(app.m_pszAppName);
    // Run calls ExitInstance itself when the loop ends, so it is called here just for the path
    // that skips the loop.
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}

}  // namespace plat

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    // If a later object has replaced this one, its registration stays.
    if (g_app == this)
        g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

CWnd* AfxGetMainWnd() {
    CWinThread* thread = CWinThread::Current();
    // A thread's own main window comes first; a thread without one falls back to the
    // application's.
    if (thread && thread->m_pMainWnd)
        return thread->m_pMainWnd;
    return g_app ? g_app->m_pMainWnd : nullptr;
}

const char* AfxGetAppName() {
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : "";
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    if (m_recentFiles)
        m_recentFiles->WriteList();
    return CWinThread::ExitInstance();
}

int CWinApp::Run() {
    return CWinThread::Run();
}

void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key ? key : "";
}

// An explicit m_strProfileFile wins. Otherwise the name is built from the application's: "editor"
// gives "editor.ini".
CString CWinApp::ProfileFile() const {
    if (!m_strProfileFile.IsEmpty())
        return m_strProfileFile;
    return CString(m_pszAppName ? m_pszAppName : "application") + ".ini";
}

void CWinApp::LoadStdProfileSettings(UINT maxRecentFiles) {
    m_recentFiles = std::make_unique<CRecentFileList>(this, static_cast<int>(maxRecentFiles));
    m_recentFiles->ReadList();
    // The public pointer doesn't own the list, and it must be set again whenever m_recentFiles is
    // replaced, as the old list is deleted then.
    m_pRecentFileList = m_recentFiles.get();
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) {
    // The buffer size limits what can be read to 4095 characters and the terminator.
    std::vector<char> buffer(4096);
    plat::GetPrivateProfileString(section, entry, defaultValue ? defaultValue : "", buffer.data(),
                                  static_cast<DWORD>(buffer.size()), ProfileFile());
    return CString(buffer.data());
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    return plat::WritePrivateProfileString(section, entry, value, ProfileFile());
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
    return plat::GetPrivateProfileInt(section, entry, defaultValue, ProfileFile());
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    CString text;
    text.Format("%d", value);
    return WriteProfileString(section, entry, text);
}

void CWinApp::AddToRecentFileList(const char* path) {
    if (!m_recentFiles || !path || !*path)
        return;
    m_recentFiles->Add(path);
    // A main window that isn't a frame, such as a dialog, is not asked to refresh.
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        frame->RefreshRecentFiles(*m_recentFiles);
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
    // The application takes ownership, so the template must come from new and the caller must not
    // delete it.
    m_templates.emplace_back(docTemplate);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
    CDocTemplate* t = GetFirstDocTemplate();
    CDocument* document = t ? t->OpenDocumentFile(path) : nullptr;
    // A null path asks for a new document, which has no file to record yet.
    if (document && path)
        AddToRecentFileList(path);
    return document;
}

namespace {

// A leading '/' marks a flag only in a single word ("/Manufacturing"): with a further '/' the
// argument is an absolute path ("/tmp/a.doc") and names a file.
bool IsFlag(const char* arg) {
    if (arg[0] == '-')
        return true;
    return arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr;
}

}  // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (int i = 1; i < m_argc; ++i) {
        const char* arg = m_argv[i];
        bool flag = IsFlag(arg);
        // The flag mark is removed before the call: "-x" arrives as "x" with TRUE. The last
        // parameter tells the parser that no argument follows.
        info.ParseParam(flag ? arg + 1 : arg, flag ? TRUE : FALSE, i == m_argc - 1 ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}

void CWinApp::OnFileNew() {
    if (CDocTemplate* t = GetFirstDocTemplate())
        t->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CDocTemplate* t = GetFirstDocTemplate();
    CString filter;
    CString ext;
    if (t) {
        CString name, pattern;
        t->GetDocString(name, CDocTemplate::filterName);
        t->GetDocString(ext, CDocTemplate::filterExt);
        // With the name "Text" and the extension ".txt" the whole filter becomes "Text|*.txt|All
        // Files (*.*)|*.*||".
        if (!name.IsEmpty() && !ext.IsEmpty())
            filter = name + "|*" + ext + "|";
    }
    filter += "All Files (*.*)|*.*||";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, m_pMainWnd);
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName());
}

void CWinApp::OnAppExit() {
    // Going through WM_CLOSE gives the main window its normal closing path. Without a window the
    // quit message ends the loop directly.
    if (m_pMainWnd && m_pMainWnd->IsWindow())
        m_pMainWnd->SendMessage(WM_CLOSE);
    else
        plat::PostQuitMessage(0);
}

void CWinApp::OnFileMruFile(UINT id) {
    if (!m_recentFiles)
        return;
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_recentFiles->GetCount())
        return;
    // This is a copy because a successful open passes the path to Add, which may change the entry
    // that a reference would name.
    CString path = (*m_recentFiles)[index];
    if (!OpenDocumentFile(path)) {
        // A file that failed to open leaves the list, so its menu item disappears with the
        // refresh.
        m_recentFiles->Remove(index);
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
            frame->RefreshRecentFiles(*m_recentFiles);
    }
}

void CWinApp::DoWaitCursor(int code) {
    if (code > 0)
        plat::BeginWaitCursor();
    else if (code < 0)
        plat::EndWaitCursor();
}

BOOL CWinApp::OnCmdMsg(UINT id, UINT code) {
    // Handlers mapped by the application come first and so replace the defaults below.
    if (CCmdTarget::OnCmdMsg(id, code))
        return TRUE;
    if (code != BN_CLICKED)
        return FALSE;
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
        OnFileMruFile(id);
        return TRUE;
    }
    switch (id) {
    case ID_FILE_NEW:
        OnFileNew();
        return TRUE;
    case ID_FILE_OPEN:
        OnFileOpen();
        return TRUE;
    case ID_APP_EXIT:
        OnAppExit();
        return TRUE;
    default:
        return FALSE;
    }
}
