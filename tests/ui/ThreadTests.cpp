// A window on a user-interface thread of its own, worked from a busy program thread, and a box
// from a worker thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui/CButton.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CProgressCtrl.h"
#include "platform/ui/CWinThread.h"
#include "platform/ui/Display.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/Wait.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using plat::scripted::Driver;
using namespace uitest;

constexpr UINT kShowProgress = WM_USER + 2;
constexpr UINT kHideProgress = WM_USER + 1;

// The handshake the program thread waits on (a semaphore in the product).
class Handshake {
public:
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_cv.notify_all();
    }
    bool Wait(int ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_count > 0; }))
            return false;
        --m_count;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count = 0;
};

class ProgressWindow : public CDialog {
public:
    ProgressWindow() : CDialog(kProgressDialog) {
        MapClick(1035, [this] { aborted = true; });
    }
    std::atomic<bool> aborted{false};
};

class ProgressThread : public CWinThread {
public:
    ProgressThread() {
        MapMessage(kShowProgress, [this](WPARAM, LPARAM) {
            window.ShowWindow(SW_SHOW);
            handshake.Release();
            return 0;
        });
        MapMessage(kHideProgress, [this](WPARAM, LPARAM) {
            window.ShowWindow(SW_HIDE);
            handshake.Release();
            return 0;
        });
    }
    BOOL InitInstance() override { return window.Create(kProgressDialog) ? TRUE : FALSE; }
    int ExitInstance() override {
        window.DestroyWindow();
        return CWinThread::ExitInstance();
    }
    ProgressWindow window;
    Handshake handshake;
};

TEST(Threads, ProgressWindowOnItsOwnThreadTakesInputWhileTheProgramThreadIsBusy) {
    TestResources resources;
    Driver d(10000);
    ASSERT_UI(d.Start([&](int, char**) {
        auto* progress = new ProgressThread;
        plat::ThreadEndHandle ended = progress->GetEndHandle();
        progress->CreateThread();
        if (!progress->PostThreadMessage(kShowProgress) || !progress->handshake.Wait(5000))
            return 1;
        // Set from this thread, as the product's callers do.
        progress->window.SetDlgItemText(1037, "Measuring");
        static_cast<CProgressCtrl*>(progress->window.GetDlgItem(1038))->SetPos(50);
        // Busy, as on an instrument, until the user presses Abort.
        bool aborted = testsupport::WaitUntil([progress] { return progress->window.aborted.load(); },
                                              std::chrono::seconds(10), std::chrono::milliseconds(10));
        progress->PostThreadMessage(kHideProgress);
        progress->handshake.Wait(5000);
        progress->PostThreadMessage(WM_QUIT);  // it deletes itself when its thread ends
        if (!ended.Wait(5000))
            return 3;
        return aborted ? 0 : 2;
    }));
    plat::WindowId window = 0;
    ASSERT_UI(d.WaitWindow(kProgressDialog, &window));
    EXPECT_FALSE(plat::IsUiIdle());  // the program thread is busy
    // The program thread sets the line and the bar after the window has shown.
    EXPECT_UI(d.WaitText(1037, "Measuring"));
    EXPECT_UI(d.WaitState(
        1038, [](const plat::WindowState& s) { return s.position == 50; }, "the bar at 50"));
    EXPECT_UI(d.Click(1035));
    int code = -1;
    ASSERT_UI(d.WaitExit(&code));
    EXPECT_EQ(code, 0);
}

TEST(Threads, MessageBoxFromAWorkerThreadLeavesTheDialogWorking) {
    TestResources resources;
    Driver d(10000);
    std::atomic<int> workerAnswer{0};
    std::thread worker;
    ASSERT_UI(d.Start([&](int, char**) {
        CDialog dialog(kSimpleDialog);
        dialog.MapMessage(WM_USER + 1, [&](WPARAM, LPARAM) {
            worker =
                std::thread([&] { workerAnswer = AfxMessageBox("Fixture lost", MB_OKCANCEL | MB_ICONSTOP); });
            return 0;
        });
        dialog.MapClick(IDOK, [&] {
            if (workerAnswer != 0)
                dialog.EndDialog(IDOK);
        });
        INT_PTR r = dialog.DoModal();
        return static_cast<int>(r);
    }));
    plat::WindowId window = 0;
    ASSERT_UI(d.WaitWindow(kSimpleDialog, &window));
    ASSERT_TRUE(plat::PostMessage(plat::ToHwnd(window), WM_USER + 1));
    plat::scripted::BoxInfo box;
    ASSERT_UI(d.WaitBox(&box, "Fixture lost"));
    EXPECT_EQ(box.Icon(), "stop");
    EXPECT_NE(box.thread, d.ProgramThreadId());
    // The dialog on the program thread still works while the worker's box is open.
    EXPECT_TRUE(d.StateOf(window).enabled);
    EXPECT_UI(d.Click(IDOK));
    EXPECT_NE(d.FindWindowByTemplate(kSimpleDialog), 0u);
    EXPECT_UI(d.AnswerBox(IDCANCEL));
    EXPECT_UI(d.Click(IDOK));
    int code = 0;
    ASSERT_UI(d.WaitExit(&code));
    worker.join();
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(workerAnswer.load(), IDCANCEL);
}

// Passes everything on to the driver's display, but keeps the thread that shows a box inside the
// display until the box is answered: the answer then comes before the thread waits for it.
class AnswerBeforeTheWait : public plat::Display {
public:
    explicit AnswerBeforeTheWait(plat::scripted::ScriptedDisplay& inner) : m_inner(inner) {
        plat::SetDisplay(this);
    }
    ~AnswerBeforeTheWait() override { plat::SetDisplay(&m_inner); }
    plat::DialogUnitMetrics Metrics() override { return m_inner.Metrics(); }
    void WindowCreated(const plat::WindowState& state) override { m_inner.WindowCreated(state); }
    void WindowChanged(const plat::WindowState& state, unsigned changed) override {
        m_inner.WindowChanged(state, changed);
    }
    void WindowDestroyed(plat::WindowId id) override { m_inner.WindowDestroyed(id); }
    void ShowMessageBox(const plat::MessageBoxRequest& request) override {
        m_inner.ShowMessageBox(request);
        m_inner.WaitFor(
            [&] {
                for (const plat::scripted::BoxInfo& box : m_inner.OpenBoxes())
                    if (box.id == request.id)
                        return false;
                return true;
            },
            10000);
    }
    void MessageBoxClosed(unsigned long long id) override { m_inner.MessageBoxClosed(id); }
    void ShowFileDialog(const plat::FileDialogRequest& request) override { m_inner.ShowFileDialog(request); }
    void FileDialogClosed(unsigned long long id) override { m_inner.FileDialogClosed(id); }
    void SetWaitCursor(bool on) override { m_inner.SetWaitCursor(on); }
    void Beep(UINT type) override { m_inner.Beep(type); }

private:
    plat::scripted::ScriptedDisplay& m_inner;
};

TEST(Threads, ABoxAnsweredBeforeItsWorkerWaitsIsTakenBeforeTheAnswerReturns) {
    Driver d(10000);
    AnswerBeforeTheWait display(d.Display());
    std::atomic<int> workerAnswer{0};
    std::thread worker([&] { workerAnswer = AfxMessageBox("Meter lost", MB_OKCANCEL); });
    plat::scripted::BoxInfo box;
    EXPECT_UI(d.WaitBox(&box, "Meter lost"));
    EXPECT_UI(d.AnswerBox(IDCANCEL));
    // The driver's answer returns once the thread has taken it, as for the program thread.
    EXPECT_EQ(workerAnswer.load(), IDCANCEL);
    worker.join();
    EXPECT_EQ(workerAnswer.load(), IDCANCEL);
}

// Where a thread's last thread-local clean-up waits (bounded) until the test opens it, so the
// test can look at the thread between its end handle and the end of that clean-up.
class ExitGate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void HoldUntilOpen() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(5), [&] { return m_open; });
        m_passed = true;
        m_cv.notify_all();
    }
    bool WaitPassed(int ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_passed; });
    }
    std::atomic<DWORD> threadId{0};  // the held thread's, for the test to post to

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    bool m_passed = false;
};

struct HeldExit {
    std::shared_ptr<ExitGate> gate;
    ~HeldExit() {
        if (gate)
            gate->HoldUntilOpen();
    }
};

class EndingThread : public CWinThread {
public:
    EndingThread(std::shared_ptr<ExitGate> gate, bool runs) : m_gate(std::move(gate)), m_runs(runs) {}
    BOOL InitInstance() override {
        // Made after the thread's queue, so it is destroyed before whatever clean-up the queue
        // leaves to the thread's exit.
        thread_local HeldExit held;
        held.gate = m_gate;
        m_gate->threadId = m_nThreadID;
        return m_runs ? TRUE : FALSE;
    }

private:
    std::shared_ptr<ExitGate> m_gate;
    bool m_runs;
};

TEST(Threads, OnceTheEndHandleIsSignalledTheThreadsQueueIsGone) {
    for (bool runs : {true, false}) {
        SCOPED_TRACE(runs ? "ran until quit" : "InitInstance failed");
        auto gate = std::make_shared<ExitGate>();
        auto* thread = new EndingThread(gate, runs);  // deletes itself when its thread ends
        plat::ThreadEndHandle ended = thread->GetEndHandle();
        ASSERT_TRUE(thread->CreateThread());
        if (runs) {
            EXPECT_TRUE(thread->PostThreadMessage(WM_QUIT));  // it lives until its loop ends
        }
        const bool endedInTime = ended.Wait(5000);
        const DWORD id = gate->threadId;
        const bool posted = id != 0 && plat::PostThreadMessage(id, WM_NULL) != FALSE;
        gate->Open();
        ASSERT_TRUE(endedInTime);
        ASSERT_NE(id, 0u);
        EXPECT_FALSE(posted) << "the thread still had its queue after its end was signalled";
        EXPECT_TRUE(gate->WaitPassed(5000));
    }
}

}  // namespace
