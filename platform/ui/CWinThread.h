#pragma once
// A user-interface thread: its own queue and message loop. CreateThread starts it; on the new
// thread InitInstance runs, then (when it returned TRUE) Run pumps until quit, then ExitInstance;
// ExitInstance's result is the thread's exit code. With m_bAutoDelete (the default) the object
// deletes itself when its thread ends, so the creator must not touch it after asking it to
// quit. Thread messages (no window) go to the handlers mapped with MapMessage, or to
// OnThreadMessage.
#include <atomic>
#include <memory>

#include "platform/ui/CCmdTarget.h"
#include "platform/ui/Message.h"

class CWnd;

namespace plat {
struct ThreadEndState;
}

class CWinThread : public CCmdTarget {
public:
    CWinThread();
    ~CWinThread() override;

    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0);
    BOOL PostThreadMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count);
    // A thread message nobody mapped; TRUE when handled.
    virtual BOOL OnThreadMessage(const MSG& msg);
    virtual void Delete();

    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;

    // Waits until the thread has ended (safe after the object deleted itself): returns false on
    // time-out. For owners that must not outlive their thread.
    bool WaitForEnd(DWORD timeoutMs) const;
    // The thread object running on the calling thread, or null.
    static CWinThread* Current();

    // For the framework: binds an existing thread (the program thread) to this object.
    void AttachToCurrentThread();

private:
    void ThreadMain();
    std::shared_ptr<plat::ThreadEndState> m_end;
};

CWinThread* AfxGetThread();
