/*
 * Keeps the process's table from window id to window object and answers questions about it under
 * one lock. Register gives a window its id, and Replace and Unregister change or drop the entry
 * later. Displays and tests get copies of the models or lists of ids, so they can go on reading
 * after the lock is released.
 */
#include "platform/ui/WindowRegistry_p.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/ui/Display.h"
#include "platform/ui/ThreadQueue_p.h"

namespace plat {
namespace {

std::map<WindowId, CWnd*>& Windows() {
    static std::map<WindowId, CWnd*> windows;
    return windows;
}
// Changed only under ModelMutex; g_zOrder is atomic because NextZOrder takes no lock.
WindowId g_nextId = 0;
std::atomic<unsigned long long> g_zOrder{0};

}  // namespace

// Recursive, so a thread already holding the lock can call the functions below that take it again.
std::recursive_mutex& ModelMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

WindowId WindowRegistry::Register(CWnd* window) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    // The first id is 1, which leaves 0 free to mean no parent or owner.
    WindowId id = ++g_nextId;
    Windows()[id] = window;
    return id;
}

void WindowRegistry::Unregister(CWnd* window) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    auto it = Windows().find(window->m_model.id);
    // After Replace has given the id to another object, unregistering the old object must leave
    // the new entry alone.
    if (it != Windows().end() && it->second == window)
        Windows().erase(it);
}

void WindowRegistry::Replace(WindowId id, CWnd* window) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    Windows()[id] = window;
}

// The lock ends with the call, so a caller that needs the window to stay registered while using
// the pointer must hold ModelMutex itself.
CWnd* WindowRegistry::Find(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    auto it = Windows().find(id);
    return it == Windows().end() ? nullptr : it->second;
}

DWORD WindowRegistry::ThreadOf(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    auto it = Windows().find(id);
    return it == Windows().end() ? 0 : it->second->m_model.thread;
}

unsigned long long WindowRegistry::NextZOrder() {
    return ++g_zOrder;
}

bool SnapshotWindow(WindowId id, WindowState& out) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    auto it = Windows().find(id);
    if (it == Windows().end())
        return false;
    out = WindowRegistry::Model(it->second);
    return true;
}

std::vector<WindowState> SnapshotAllWindows() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    std::vector<WindowState> all;
    // Ids grow with creation and parents are created before their children.
    for (auto& [id, window] : Windows())
        all.push_back(WindowRegistry::Model(window));
    return all;
}

std::vector<WindowId> TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    std::vector<std::pair<unsigned long long, WindowId>> tops;
    for (auto& [id, window] : Windows()) {
        const WindowState& s = WindowRegistry::Model(window);
        if (!s.parent)
            tops.push_back({s.zOrder, id});
    }
    // Front to back: z-orders 5, 9, 7 come out as 9, 7, 5, and equal ones put the newer window
    // first.
    std::sort(tops.begin(), tops.end(), [](auto& a, auto& b) {
        return a.first > b.first || (a.first == b.first && a.second > b.second);
    });
    std::vector<WindowId> ids;
    for (auto& t : tops)
        ids.push_back(t.second);
    return ids;
}

std::vector<WindowId> ChildWindows(WindowId parent) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    std::vector<WindowId> ids;
    auto it = Windows().find(parent);
    if (it == Windows().end())
        return ids;
    for (CWnd* child : it->second->GetChildren())
        ids.push_back(WindowRegistry::Model(child).id);
    return ids;
}

bool AcceptsInput(const CWnd* window) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    // One hidden, disabled or handle-less ancestor is enough to refuse input; owners are not
    // looked at. A null window skips the loop and is refused at the end.
    for (const CWnd* w = window; w; w = WindowRegistry::ParentOf(w)) {
        const WindowState& s = WindowRegistry::Model(w);
        if (!s.visible || !s.enabled || !w->m_hWnd)
            return false;
    }
    return window != nullptr;
}

}  // namespace plat
