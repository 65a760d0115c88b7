// Queues, nested loops, quit, timers and the message-filter hook, on a program thread of the
// driver (each test's thread gets fresh queues).
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/CDialog.h"
#include "platform/os/ScaledClock.h"
#include "platform/ui/Message.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using plat::scripted::Driver;
using namespace uitest;

// Runs the body as the whole program of a new driver and returns its exit code. The wait for the
// end comes before the return, so a test can afterwards read the locals its body wrote through
// references. The -99 stays when the wait gives no code, and no test here expects it.
int RunOnProgramThread(const std::function<int()>& body) {
    Driver driver(10000);
    int code = -99;
    EXPECT_UI(driver.Start([&](int, char**) { return body(); }));
    EXPECT_UI(driver.WaitExit(&code));
    return code;
}

// A dialog whose start and timer handling each test supplies as callbacks. They must be set before
// DoModal, since OnInitDialog runs inside it. An unset callback is skipped, because calling an
// empty std::function throws.
class TimerDialog : public CDialog {
public:
    using CDialog::CDialog;
    std::function<void(CDialog&)> onInit;
    std::function<void(CDialog&, UINT_PTR)> onTimer;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override {
        if (onTimer)
            onTimer(*this, id);
    }
};

// The inner dialog opens from a message handler of the outer one, so two modal loops are nested
// when the quit is posted. Each loop that meets the quit ends its DoModal with -1 and passes the
// quit on, which gives the order checked at the end.
TEST(MessageQueue, QuitUnwindsEveryNestedModalLoop) {
    TestResources resources;
    std::vector<std::string> order;
    int code = RunOnProgramThread([&] {
        TimerDialog outer(kSimpleDialog);
        TimerDialog inner(kSimpleDialog);
        // Posted rather than done here, so that the inner dialog opens from the outer's running
        // loop and not during its initialization.
        outer.onInit = [&](CDialog& self) { self.PostMessage(WM_USER + 1); };
        outer.MapMessage(WM_USER + 1, [&](WPARAM, LPARAM) {
            order.push_back("inner opens");
            inner.onInit = [](CDialog&) { plat::PostQuitMessage(42); };
            INT_PTR r = inner.DoModal();
            order.push_back("inner " + std::to_string(r));
            return 0;
        });
        INT_PTR r = outer.DoModal();
        order.push_back("outer " + std::to_string(r));
        MSG msg;
        // The quit passed on by the loops is still there for the outermost loop.
        BOOL got = plat::GetMessage(&msg);
        // GetMessage returns FALSE for the quit message and leaves the code given to
        // PostQuitMessage in wParam, here 42.
        order.push_back(got ? "more" : "quit " + std::to_string(msg.wParam));
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"inner opens", "inner -1", "outer -1", "quit 42"}));
}

// Each failure returns a number of its own, so the exit code tells which step went wrong.
TEST(MessageQueue, PostedMessagesComeBeforeQuitAndRangesAreRemovedAlone) {
    int code = RunOnProgramThread([&] {
        DWORD me = plat::GetCurrentThreadId();
        plat::PostThreadMessage(me, WM_USER + 1, 1);
        plat::PostThreadMessage(me, 0xC005, 2);
        plat::PostThreadMessage(me, 0xC006, 3);
        plat::PostQuitMessage(7);
        MSG msg;
        int removed = 0;
        // The range takes in 0xC005 and 0xC006 but not WM_USER + 1, so two messages go. Were the
        // quit taken here as well, the count would be 3 and the program would return 103.
        while (plat::PeekMessage(&msg, nullptr, WM_REGISTERED_FIRST, 0xFFFF, PM_REMOVE))
            ++removed;
        if (removed != 2)
            return 100 + removed;
        if (!plat::GetMessage(&msg) || msg.message != WM_USER + 1)
            return 200;
        // Only now, with the queue empty, may the quit come, although it was posted before any
        // message was read.
        if (plat::GetMessage(&msg) || msg.wParam != 7)
            return 300;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// The name is compared without regard to case, and a second registration gives back the first
// number.
TEST(MessageQueue, RegisteredMessagesAreStablePerName) {
    UINT a = plat::RegisterWindowMessage("ostra-test-a");
    EXPECT_GE(a, WM_REGISTERED_FIRST);
    EXPECT_EQ(plat::RegisterWindowMessage("OSTRA-TEST-A"), a);
    EXPECT_NE(plat::RegisterWindowMessage("ostra-test-b"), a);
}

TEST(MessageQueue, TimerFiresOnlyWhilePumpingAndMissedTicksCollapse) {
    TestResources resources;
    std::atomic<int> ticks{0};
    int ticksBeforePumping = -1;
    int code = RunOnProgramThread([&] {
        TimerDialog dialog(kSimpleDialog);
        dialog.onInit = [&](CDialog& self) {
            // A window's timer keeps the id it was given. If it is refused, the quit ends the
            // dialog, which would otherwise wait for ticks that never come.
            if (self.SetTimer(5, 20) != 5)
                plat::PostQuitMessage(1);
            // Busy for ten periods without pumping: no tick may arrive meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ticksBeforePumping = ticks.load();
        };
        dialog.onTimer = [&](CDialog& self, UINT_PTR id) {
            // The third tick kills the timer before ending the dialog, so the count must stay at
            // exactly 3.
            if (id == 5 && ++ticks == 3) {
                self.KillTimer(5);
                self.EndDialog(IDOK);
            }
        };
        return static_cast<int>(dialog.DoModal());
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(ticksBeforePumping, 0);
    EXPECT_EQ(ticks.load(), 3);
}

TEST(MessageQueue, TimersRunOnTheProgramsTimeScale) {
    TestResources resources;
    // At a scale of 0.001 the 60000 ms of the timer pass in about 60 ms of real time. The clock is
    // set before the program thread starts and taken back after it has ended, while the object
    // still exists.
    plat::ScaledClock clock(0.001);
    plat::SetClock(&clock);
    uint64_t firedAfterMs = 0;
    const auto start = std::chrono::steady_clock::now();
    int code = RunOnProgramThread([&] {
        TimerDialog dialog(kSimpleDialog);
        uint64_t setAt = 0;
        dialog.onInit = [&](CDialog& self) {
            setAt = plat::GetTickCount64();
            self.SetTimer(9, 60000);  // a minute of the program's time
        };
        dialog.onTimer = [&](CDialog& self, UINT_PTR) {
            firedAfterMs = plat::GetTickCount64() - setAt;
            self.KillTimer(9);
            self.EndDialog(IDOK);
        };
        return static_cast<int>(dialog.DoModal());
    });
    const auto real = std::chrono::steady_clock::now() - start;
    plat::SetClock(nullptr);
    EXPECT_EQ(code, IDOK);
    EXPECT_GE(firedAfterMs, 60000u);
    EXPECT_LT(real, std::chrono::seconds(9));
}

// Each expectation owns one bit of the result, set when it is not met. An exit code of 40, for
// instance, is 8 + 32: the second kill of timer 7 succeeded and the thread timer could not be
// killed.
TEST(MessageQueue, KillingATimerThatDoesNotExistFails) {
    TestResources resources;
    int code = RunOnProgramThread([&] {
        TimerDialog dialog(kSimpleDialog);
        int result = 0;
        dialog.onInit = [&](CDialog& self) {
            result |= self.KillTimer(7) ? 1 : 0;  // never set
            result |= self.SetTimer(7, 1000) == 7 ? 0 : 2;
            result |= self.KillTimer(7) ? 0 : 4;
            result |= self.KillTimer(7) ? 8 : 0;  // already killed
            // Without a window the returned value is the only name of the timer, so it is kept for
            // the two kills below.
            UINT_PTR thread = plat::SetTimer(nullptr, 0, 1000);
            result |= thread ? 0 : 16;
            result |= plat::KillTimer(nullptr, thread) ? 0 : 32;
            result |= plat::KillTimer(nullptr, thread) ? 64 : 0;
            self.EndDialog(IDOK);
        };
        dialog.DoModal();
        return result;
    });
    EXPECT_EQ(code, 0);
}

TEST(MessageQueue, TimerOfAnotherThreadsWindowIsRefused) {
    TestResources resources;
    Driver driver(10000);
    // Written on the program thread and read on the test's thread, hence atomic.
    std::atomic<HWND> hwnd{nullptr};
    ASSERT_UI(driver.Start([&](int, char**) {
        TimerDialog dialog(kSimpleDialog);
        dialog.onInit = [&](CDialog& self) { hwnd = self.GetSafeHwnd(); };
        return static_cast<int>(dialog.DoModal());
    }));
    ASSERT_UI(driver.WaitWindow(kSimpleDialog));
    // This runs on the test's thread while the dialog belongs to the program thread: a timer can
    // be neither set nor killed from here.
    EXPECT_EQ(plat::SetTimer(hwnd.load(), 3, 10), 0u);
    EXPECT_FALSE(plat::KillTimer(hwnd.load(), 3));
    ASSERT_UI(driver.Click(IDCANCEL));
    int code = 0;
    ASSERT_UI(driver.WaitExit(&code));
    EXPECT_EQ(code, IDCANCEL);
}

// The hook is a plain function and cannot capture, so it reaches the test's list through these.
// They are per thread and must be set on the thread that pumps the messages.
thread_local std::vector<std::pair<int, UINT>>* t_seen = nullptr;
thread_local HHOOK t_hook = nullptr;

LRESULT RecordingHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (t_seen && msg->message == WM_USER + 9)
        t_seen->push_back({code, msg->message});
    // Swallow the message: the dialog must never see it.
    if (msg->message == WM_USER + 9)
        return 1;
    // Other messages go on down the hook chain, so WM_USER + 10 still reaches the dialog and can
    // end it.
    return plat::CallNextHookEx(t_hook, code, wParam, lParam);
}

TEST(MessageQueue, FilterHookSeesMessagesInsideANestedLoop) {
    TestResources resources;
    std::vector<std::pair<int, UINT>> seen;
    bool dialogSawIt = false;
    int code = RunOnProgramThread([&] {
        t_seen = &seen;
        t_hook = plat::SetWindowsHookEx(WH_MSGFILTER, &RecordingHook, nullptr, 0);
        TimerDialog dialog(kSimpleDialog);
        dialog.MapMessage(WM_USER + 9, [&](WPARAM, LPARAM) {
            dialogSawIt = true;
            return 0;
        });
        dialog.onInit = [&](CDialog& self) {
            // The order matters: the second message ends the dialog, and by then the first has
            // already passed the hook.
            self.PostMessage(WM_USER + 9);
            self.PostMessage(WM_USER + 10);
        };
        dialog.MapMessage(WM_USER + 10, [&](WPARAM, LPARAM) {
            dialog.EndDialog(IDOK);
            return 0;
        });
        INT_PTR r = dialog.DoModal();
        plat::UnhookWindowsHookEx(t_hook);
        t_seen = nullptr;
        return static_cast<int>(r);
    });
    EXPECT_EQ(code, IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, MSGF_DIALOGBOX);
    EXPECT_FALSE(dialogSawIt);
}

// The number stands for no thread and no window, so both calls must report failure.
TEST(MessageQueue, PostingToAThreadWithoutQueueFails) {
    EXPECT_FALSE(plat::PostThreadMessage(0x7FFFFFF0, WM_USER));
    EXPECT_FALSE(plat::PostMessage(plat::ToHwnd(0x7FFFFFF0), WM_USER));
}

}  // namespace
