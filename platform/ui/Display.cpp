/*
 * Keeps the one installed Display and passes window changes on to it. The pointer is read and
 * written under ModelMutex, which is recursive, so code already holding it can call the Notify
 * functions. They call the display with the lock held. With no display, notifications are dropped
 * and default metrics are used.
 */
#include "platform/ui/Display.h"

#include "platform/os/MessageBoxHook.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModelLock.h"
#include "platform/ui/WindowRegistry_p.h"

namespace plat {
namespace {

Display* g_display = nullptr;

}  // namespace

void SetDisplay(Display* display) {
    {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        g_display = display;
    }
    // Runs after the lock is released. Removing the display also removes the message box handler.
    SetMessageBoxHandler(display ? &FrameworkMessageBox : nullptr);
}

Display* CurrentDisplay() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    return g_display;
}

DialogUnitMetrics CurrentMetrics() {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    return g_display ? g_display->Metrics() : DialogUnitMetrics{};
}

void WindowRegistry::NotifyCreated(const WindowState& state) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    if (g_display)
        g_display->WindowCreated(state);
}

void WindowRegistry::NotifyChanged(const WindowState& state, unsigned changed) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    // Empty change sets and states without an id are not reported.
    if (g_display && changed && state.id)
        g_display->WindowChanged(state, changed);
}

void WindowRegistry::NotifyDestroyed(WindowId id) {
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    if (g_display)
        g_display->WindowDestroyed(id);
}

const char* WindowKindName(WindowKind kind) {
    static const char* const names[] = {"window",       "dialog",  "sheet",    "page",     "static",
                                        "icon",         "edit",    "button",   "checkbox", "radio",
                                        "groupbox",     "listbox", "combobox", "spin",     "progress",
                                        "bitmapbutton", "frame",   "view",     "statusbar"};
    // The names follow the order of the enum, so a new kind needs its name at the same position;
    // values past the end give "window".
    auto i = static_cast<size_t>(kind);
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "window";
}

}  // namespace plat
