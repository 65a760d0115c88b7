#pragma once
// The application object. A program's entry builds one on the program thread and hands it to
// plat::RunApp, which runs InitInstance and, when that returns TRUE, the message loop, and
// returns ExitInstance's result (or the quit code) as the exit code. When InitInstance returns
// FALSE the program ends with ExitInstance's result, as dialog-based programs do.
//
// Profile: SetRegistryKey and the profile functions keep the application's settings (the recent
// file list among them) in a private-profile file "<program>.ini" in the Windows-directory
// stand-in.
#include <memory>
#include <vector>

#include "platform/os/CString.h"
#include "platform/ui/CWinThread.h"

class CDocTemplate;
class CDocument;
class CRecentFileList;
class CCommandLineInfo;

class CWinApp : public CWinThread {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;

    const char* m_pszAppName = nullptr;
    const char* m_pszExeName = nullptr;
    CString m_strProfileFile;
    int m_argc = 0;
    char** m_argv = nullptr;
    CString m_lpCmdLine;  // the arguments after the program name, joined by blanks
    int m_nCmdShow = 5;   // SW_SHOW

    // Profile.
    void SetRegistryKey(const char* key);
    void LoadStdProfileSettings(UINT maxRecentFiles = 4);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CRecentFileList* m_pRecentFileList = nullptr;
    virtual void AddToRecentFileList(const char* path);

    // Document templates and the standard file commands.
    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetFirstDocTemplate() const;
    virtual CDocument* OpenDocumentFile(const char* path);
    // Hands each argument to info.ParseParam. A flag starts with '-', or with '/' and has no
    // further '/' ("/Manufacturing"); "/tmp/a.doc" is a file name like "a.doc".
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    virtual void OnFileNew();
    virtual void OnFileOpen();
    virtual void OnAppExit();
    void OnFileMruFile(UINT id);

    // The wait cursor: +1 on, -1 off, 0 restore after a box.
    virtual void DoWaitCursor(int code);
    // Icons are resource ids in a handle's clothing.
    HICON LoadIcon(UINT resourceId) const {
        return reinterpret_cast<HICON>(static_cast<uintptr_t>(resourceId));
    }
    // The framework's file commands when nobody mapped them (ID_FILE_NEW, ID_FILE_OPEN,
    // ID_APP_EXIT, the recent files).
    BOOL OnCmdMsg(UINT id, UINT code) override;
    void EnableControlContainer() {}

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<CRecentFileList> m_recentFiles;
    CString m_registryKey;
    CString ProfileFile() const;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();
inline void AfxEnableControlContainer() {}

namespace plat {

// Runs `app` on the calling thread (the program thread) and returns the exit code.
int RunApp(CWinApp& app, int argc, char** argv);
// The title of boxes without a caption: the application's name ("" before there is one).
void SetAppTitle(const char* title);
CString AppTitle();

}  // namespace plat
