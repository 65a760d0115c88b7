#pragma once
// Messages, per-thread queues, quit, message-filter hooks and timers.
//
// Every thread that creates a window, shows a box or calls any function here gets a queue on
// first use. Posting is the only way for a message to reach another thread. GetMessage blocks
// on the calling thread's queue; posted messages come first, then (when nothing is posted)
// paint requests, then due timers, and the quit state last, so quit is seen only after what was
// posted before it. A timer fires only while its thread pumps; missed periods collapse into one
// WM_TIMER.
#include <memory>

#include "platform/os/CString.h"
#include "platform/ui/CRect.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/WinMessages.h"

namespace plat {

// Data a display's input carries beyond two numbers (typed text, a chosen path).
struct MessagePayload {
    CString text;
};

}  // namespace plat

struct MSG {
    HWND hwnd = nullptr;  // null for thread messages
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt{};
    std::shared_ptr<const plat::MessagePayload> payload;
};
using LPMSG = MSG*;

// Message-filter hook: code is MSGF_DIALOGBOX (modal dialog and sheet loops) or MSGF_MESSAGEBOX
// (box loops), lParam points at the MSG about to be dispatched. A non-zero result means the hook
// has handled the message and the loop does not dispatch it.
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
struct HHOOK__;
using HHOOK = HHOOK__*;

namespace plat {

// This thread's id in the framework (small numbers, never 0).
DWORD GetCurrentThreadId();

// Posting. False when the window or thread has no queue any more (or never had one).
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                 std::shared_ptr<const MessagePayload> payload);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Sets this thread's quit state with `exitCode`; every loop of the thread ends as it sees it.
void PostQuitMessage(int exitCode);

// Retrieval on the calling thread. hwnd null means any message of this thread (window or
// thread message); min and max 0 mean every number. GetMessage returns FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd = nullptr, UINT minFilter = 0, UINT maxFilter = 0);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags);
// Blocks until this thread's queue has something (a posted message, a due timer, paint, quit).
BOOL WaitMessage();
// Delivers to the target window's handlers (thread messages: the thread's CWinThread, and
// WM_TIMER with a callback calls it). Dropped when the window is gone.
LRESULT DispatchMessage(const MSG* msg);
// The keyboard handling of dialogs (Enter, Escape, Tab) for a key message aimed at a control
// of a dialog; TRUE when it used the message.
BOOL TranslateDialogMessage(const MSG* msg);

// One round of the standard loop: get, let the target's PreTranslateMessage chain see it,
// translate and dispatch. FALSE on quit (the quit code is then in *exitCode).
BOOL PumpMessage(int* exitCode = nullptr);

// Calls the thread's message-filter hooks; TRUE when one of them handled the message. Nested
// loops (modal dialogs, sheets, boxes) call this before every dispatch.
BOOL CallMsgFilter(MSG* msg, int code);

// Hooks are per thread: threadId 0 means the calling thread. Only WH_MSGFILTER is supported.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void* module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Registered messages: the same name always gives the same number, from 0xC000 up; 0 when the
// range is used up.
UINT RegisterWindowMessage(const char* name);

// Timers. With a window: the id is the caller's, the window must exist and belong to the
// calling thread, and the call returns the id (0 on failure); a second SetTimer with the same
// id restarts it. Without a window: a thread timer with a new id, returned. Period in ms
// (0 is taken as 1).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
// FALSE when there is no such timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds since the process started; the time stamp of messages.
DWORD MessageTime();

}  // namespace plat
