/*
 * Puts itself in the place of the screen for as long as it lives, so that tests can ask what a
 * user would have seen. The window callbacks store each state under one mutex and signal a
 * condition variable; the queries read under the same mutex, so a test may ask from its own thread
 * while another thread drives the windows. Message boxes and file dialogs are answered at once
 * instead of being shown. WaitUntil combines the signal with short timed rechecks, since a
 * condition may also depend on something other than the display.
 */
#pragma once
// A display for the progress dialog's tests: keeps the last state of every window, remembers
// which dialog templates were ever visible, and lets a test wait (bounded) for a condition.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/ui/Display.h"
#include "platform/ui/Input.h"

class FakeDisplay : public plat::Display {
public:
    // There is one display at a time: a second instance would replace the first, and destroying
    // either leaves none set. The instance must outlive every thread that still reports windows to
    // it.
    FakeDisplay() { plat::SetDisplay(this); }
    ~FakeDisplay() override { plat::SetDisplay(nullptr); }

    plat::DialogUnitMetrics Metrics() override { return {}; }
    void WindowCreated(const plat::WindowState& state) override { Record(state); }
    void WindowChanged(const plat::WindowState& state, unsigned) override { Record(state); }
    // Only the current state goes; EverVisible still answers true for the window's template.
    void WindowDestroyed(plat::WindowId id) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windows.erase(id);
        m_changed.notify_all();
    }
    void ShowMessageBox(const plat::MessageBoxRequest& request) override {
        // Nothing in these tests asks; answer so that a stray box cannot hang a test.
        plat::AnswerMessageBox(request.id, IDOK);
    }
    void MessageBoxClosed(unsigned long long) override {}
    void ShowFileDialog(const plat::FileDialogRequest& request) override {
        plat::AnswerFileDialog(request.id, false, "");
    }
    void FileDialogClosed(unsigned long long) override {}
    void SetWaitCursor(bool on) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waitCursor = on;
        m_changed.notify_all();
    }
    void Beep(UINT) override {}

    bool EverVisible(UINT templateId) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_everVisible.count(templateId) != 0;
    }
    // The visible top-level window of that template, 0 when there is none.
    plat::WindowId VisibleWindow(UINT templateId) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return VisibleLocked(templateId);
    }
    bool WaitCursor() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waitCursor;
    }
    bool WaitUntil(const std::function<bool()>& ready, int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The lock is released for this call because conditions such as VisibleWindow take the
            // same mutex, which is not recursive.
            lock.unlock();
            const bool done = ready();
            lock.lock();
            if (done)
                return true;
            // Sleeps at most 20 ms at a time, cut short by the deadline. This also catches a
            // change signalled while the lock was released, and a condition that signals nothing
            // here, such as an abort flag.
            if (m_changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                                  std::chrono::milliseconds(20))) ==
                    std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline)
                return ready();
        }
    }

private:
    void Record(const plat::WindowState& state) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windows[state.id] = state;
        // Child controls and windows without a template are left out, so EverVisible speaks of
        // whole dialogs only. Nothing is ever removed from the set, so even a brief flash stays on
        // record.
        if (state.parent == 0 && state.visible && state.templateId != 0)
            m_everVisible.insert(state.templateId);
        m_changed.notify_all();
    }
    // The caller must hold m_mutex. If several windows match, the one with the lowest id is
    // returned, as the map is ordered by id.
    plat::WindowId VisibleLocked(UINT templateId) const {
        for (const auto& [id, state] : m_windows) {
            if (state.parent == 0 && state.visible && state.templateId == templateId)
                return id;
        }
        return 0;
    }

    // Mutable because the const queries lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<plat::WindowId, plat::WindowState> m_windows;
    std::set<UINT> m_everVisible;
    bool m_waitCursor = false;
};
