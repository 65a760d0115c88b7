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

// Lets an owner wait for a thread's end after the thread object may have deleted itself.
class ThreadEndHandle {
public:
    ThreadEndHandle() = default;
    explicit ThreadEndHandle(std::shared_ptr<ThreadEndState> state) : m_state(std::move(state)) {}
    bool Ended() const;
    // False on time-out.
    bool Wait(DWORD timeoutMs) const;

private:
    std::shared_ptr<ThreadEndState> m_state;
};
}  // namespace plat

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

    // Waits until the thread has ended; false on time-out. With m_bAutoDelete take the handle
    // before the thread can end and wait on it instead. The end is signalled once the thread is
    // done with the framework: ExitInstance ran, the object is deleted (with m_bAutoDelete) and
    // the thread's queue is gone, so posting to it fails.
    bool WaitForEnd(DWORD timeoutMs) const;
    plat::ThreadEndHandle GetEndHandle() const { return plat::ThreadEndHandle(m_end); }
    // The thread object running on the calling thread, or null.
    static CWinThread* Current();

    // For the framework: binds an existing thread (the program thread) to this object.
    void AttachToCurrentThread();

private:
    void ThreadMain();
    std::shared_ptr<plat::ThreadEndState> m_end;
    int m_quitCode = 0;
};

CWinThread* AfxGetThread();
