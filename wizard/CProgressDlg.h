#pragma once
// The program's one progress dialog: a message line, a progress bar and an Abort button, run by a
// user-interface thread of its own so that it stays responsive while the caller's thread is busy
// with instruments. Callers (any thread but the dialog's own) post it thread messages and wait on
// a semaphore for the show and hide handshakes, so Hide returns only once the window is gone.
//
// The window appears only 3000 ms after the first Show, so work that ends sooner never shows it.
// Show and Hide nest: the window goes away at the Hide that matches the first Show. The Abort
// button (or Escape) sets Aborted until the next Show; long operations poll it.
//
// Lifetime: the constructor starts the thread and returns once the thread has created its (hidden)
// dialog. Shutdown asks the thread to end; the object then deletes itself, so the owner must
// forget its pointer after Shutdown.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/os/CString.h"
#include "platform/os/Event.h"
#include "platform/os/Semaphore.h"
#include "platform/ui/CWinThread.h"
#include "resources/dialogs/ProgressDialogTemplate.h"

class CProgressAbortDialog;

class CProgressDlg : public CWinThread {
public:
    // The ids of its template, 129 "Progress Abort Dialog", defined with the template.
    static constexpr UINT kTemplateId = ostra::IDD_PROGRESS_ABORT;
    static constexpr int kMessageId = ostra::IDC_PROGRESS_MESSAGE;
    static constexpr int kProgressId = ostra::IDC_PROGRESS_BAR;
    static constexpr int kAbortId = ostra::IDC_PROGRESS_ABORT;
    // The private thread messages.
    static constexpr UINT kHideMessage = WM_USER + 1;
    static constexpr UINT kShowMessage = WM_USER + 2;
    static constexpr UINT kQuitMessage = WM_USER + 3;
    static constexpr UINT kAppearDelayMs = 3000;

    CProgressDlg();
    ~CProgressDlg() override;

    // The title becomes "<viewName>: <caption>" ("<caption>" alone for an empty view name).
    void Show(const char* viewName, const char* caption);
    void Hide();
    BOOL IsShown() const;
    void SetMessage(const char* text);
    void GetMessage(CString& text) const;
    // 0 to 100; a negative value hides the bar.
    void SetProgress(int percent);
    // Abort was pressed since the last Show, or the program was told to stop (a signal).
    BOOL Aborted();
    void EnableAbort();
    void DisableAbort();
    // Asks the thread to end and waits up to `waitMs` for it; true when it ended in time. The
    // object deletes itself on its thread: do not touch it after this call.
    bool Shutdown(DWORD waitMs = 0);

    // True while the first Show's appearance is still pending (the delay timer runs).
    bool AppearancePending() const { return m_delayTimer.load() != 0; }
    // Abort was pressed at least once in this object's life.
    bool AbortPressed() const { return m_abortPressed.load(); }
    // Whether the thread came up with its dialog.
    bool Started() const { return m_startedOk.load(); }

    // The thread's side.
    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

    // Called by the dialog when the user pressed Abort or Escape.
    void OnUserAbort();

private:
    // The handshake answer to a caller waiting in Show or Hide.
    void Answer();
    // Waits for the thread's answer. The bound only keeps a caller from freezing on a thread
    // that no longer runs its loop; a live progress thread answers at once.
    void WaitForAnswer();
    void OnShowRequest();
    void OnHideRequest();
    // Runs while the window is visible; false when the thread's quit arrived.
    bool RunVisibleLoop(int& quitCode);
    void DispatchFiltered(MSG& msg);
    void DrainRegisteredMessages();
    // Hidden, empty message, Abort enabled, bar hidden at 0.
    void ResetWindow();
    // What SetMessage, SetProgress and Aborted do besides their own work.
    void TouchFromCaller();

    std::unique_ptr<CProgressAbortDialog> m_dialog;
    plat::Semaphore m_semaphore{0, 1};
    plat::Event m_ready{true};
    // Serialises the callers' handshakes (Show and Hide from more than one thread).
    mutable std::mutex m_callerLock;
    int m_showCount = 0;  // guarded by m_callerLock
    // Written by the dialog's thread, read by the callers.
    std::atomic<int> m_aborted{0};
    std::atomic<bool> m_abortPressed{false};
    std::atomic<UINT_PTR> m_delayTimer{0};
    std::atomic<bool> m_waitCursor{false};
    std::atomic<bool> m_startedOk{false};
};
