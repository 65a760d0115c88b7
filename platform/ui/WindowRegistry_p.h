#pragma once
// The process's table of live windows (id -> object) and the framework's private entry points
// into CWnd. All under the model lock.
#include "platform/ui/CWnd.h"

namespace plat {

class WindowRegistry {
public:
    static WindowId Register(CWnd* window);
    static void Unregister(CWnd* window);
    // Replaces the object standing for `id` (subclassing).
    static void Replace(WindowId id, CWnd* window);
    static CWnd* Find(WindowId id);
    static DWORD ThreadOf(WindowId id);
    static LRESULT Dispatch(CWnd* window, const MSG& msg);
    static void Paint(CWnd* window);
    // Tells the display (model lock held).
    static void NotifyCreated(const WindowState& state);
    static void NotifyChanged(const WindowState& state, unsigned changed);
    static void NotifyDestroyed(WindowId id);
    static WindowState& Model(CWnd* window) { return window->m_model; }
    static const WindowState& Model(const CWnd* window) { return window->m_model; }
    static bool HandleInput(CWnd* window, const MSG& msg) { return window->HandleInput(msg) != FALSE; }
    static unsigned long long NextZOrder();
    // The parent window proper (never the owner of a top-level window).
    static CWnd* ParentOf(const CWnd* window) { return window->m_parent; }
    static BOOL Create(CWnd* window, WindowState state, CWnd* parent) {
        return window->CreateFromState(std::move(state), parent);
    }
};

// Input is taken only by a window that is visible and enabled together with all its parents.
bool AcceptsInput(const CWnd* window);

}  // namespace plat
