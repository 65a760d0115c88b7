/*
 * Drives a real progress dialog, which runs on its own thread, and checks it from the calling
 * side. The test thread calls Show, Hide and the setters, posts clicks and keys as a user would
 * make them, and reads the outcome from the dialog's own flags, from window snapshots and from the
 * fake display. Show is counted, and the window appears only after a delay, so tests that need the
 * window wait for it while tests of the pending phase must not. Each test gets a new dialog and
 * sees its thread end completely before the next one starts.
 */
#include "wizard/CProgressDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ProgramThread.h"
#include "platform/ui/WinMessages.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "tests/progress/FakeDisplay.h"
#include "tests/progress/ThreadQueueGone.h"

namespace {

// A bound for waits that go wrong, not an expected duration: a wait returns as soon as its
// condition holds.
constexpr int kWatchdogMs = 10000;

class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostra::OstracalDialogs::Register();
        m_progress = new CProgressDlg;
        ASSERT_TRUE(m_progress->Started());
    }
    void TearDown() override {
        // The object deletes itself on its thread.
        const DWORD thread = m_progress->m_nThreadID;
        // The thread id was saved beforehand because the object may already be gone when Shutdown
        // returns.
        EXPECT_TRUE(m_progress->Shutdown(kWatchdogMs));
        m_progress = nullptr;
        // The thread may still be cleaning up after its object has gone; waiting for its queue to
        // vanish keeps it from reaching m_display after that is destroyed.
        EXPECT_TRUE(WaitThreadQueueGone(thread, kWatchdogMs));
        // Resets the cursor even when an assertion ended the test between Show and Hide.
        plat::RestoreWaitCursor();
    }

    plat::WindowId WaitVisible() {
        plat::WindowId window = 0;
        // The condition stores the window it finds, so the result of the wait can be ignored: 0
        // means that the time ran out.
        m_display.WaitUntil(
            [&] { return (window = m_display.VisibleWindow(CProgressDlg::kTemplateId)) != 0; }, kWatchdogMs);
        return window;
    }
    // Searches direct children only and passes over a child that is gone by the time its snapshot
    // is taken. Returns 0 when no control has the id.
    plat::WindowId Control(plat::WindowId dialog, int controlId) {
        for (plat::WindowId child : plat::ChildWindows(dialog)) {
            plat::WindowState state;
            if (plat::SnapshotWindow(child, state) && state.controlId == controlId)
                return child;
        }
        return 0;
    }
    // A window that no longer exists fails the test but does not stop it; the state returned is
    // then the default one.
    plat::WindowState StateOf(plat::WindowId window) {
        plat::WindowState state;
        EXPECT_TRUE(plat::SnapshotWindow(window, state));
        return state;
    }
    // The flag is not part of any window's state, so this relies on WaitUntil checking again
    // without a signal.
    bool WaitAborted() {
        return m_display.WaitUntil([&] { return m_progress->Aborted() != FALSE; }, kWatchdogMs);
    }

    // As a member it is installed before SetUp creates the dialog and removed only after TearDown
    // has seen the dialog's thread end.
    FakeDisplay m_display;
    // Not deleted here, as the object deletes itself; TearDown only clears the pointer.
    CProgressDlg* m_progress = nullptr;
};

TEST_F(ProgressDlgTest, ShowThenHideWithinTheDelayNeverShowsTheWindow) {
    m_progress->Show("Checking", "Please wait.");
    EXPECT_TRUE(m_progress->IsShown());
    EXPECT_TRUE(m_progress->AppearancePending());
    m_progress->Hide();
    // Only the dialog's thread stops the pending appearance: Hide came back after its answer.
    EXPECT_FALSE(m_progress->AppearancePending());
    EXPECT_FALSE(m_progress->IsShown());
    // Sleeps 700 ms past the delay, so an appearance that had not been cancelled would have
    // happened by now. EverVisible then also catches a window that came and went.
    std::this_thread::sleep_for(std::chrono::milliseconds(CProgressDlg::kAppearDelayMs + 700));
    EXPECT_FALSE(m_display.EverVisible(CProgressDlg::kTemplateId));
}

TEST_F(ProgressDlgTest, WindowAppearsAfterTheDelayWithTitleAndGoesAtTheMatchingHide) {
    m_progress->Show("Connecting to OstraCal2", "Please wait.");
    EXPECT_EQ(m_display.VisibleWindow(CProgressDlg::kTemplateId), 0u);
    plat::WindowId window = WaitVisible();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(StateOf(window).text, "Connecting to OstraCal2: Please wait.");
    m_progress->Hide();
    // Hide keeps the window and only makes it invisible, so its state can still be read.
    EXPECT_FALSE(StateOf(window).visible);
}

// The count goes 1, 2, 1, 0 and stays at 0 for the extra Hide. The dialog must count as shown,
// with its appearance still pending, until the second Hide.
TEST_F(ProgressDlgTest, NestedShowsNeedAsManyHides) {
    m_progress->Show("Checking", "Please wait.");
    m_progress->Show("", "Second");
    m_progress->Hide();
    EXPECT_TRUE(m_progress->IsShown());
    EXPECT_TRUE(m_progress->AppearancePending());
    m_progress->Hide();
    EXPECT_FALSE(m_progress->IsShown());
    EXPECT_FALSE(m_progress->AppearancePending());
    // An unmatched Hide changes nothing.
    m_progress->Hide();
    EXPECT_FALSE(m_progress->IsShown());
}

TEST_F(ProgressDlgTest, AbortButtonAndEscapeSetAbortedUntilTheNextShow) {
    struct Case {
        const char* name;
        bool escape;
    };
    // Both ways of aborting run on the same dialog, so the second pass also shows that it can be
    // used again after an abort.
    for (const Case& c : {Case{"button", false}, Case{"escape", true}}) {
        SCOPED_TRACE(c.name);
        m_progress->Show("", "Running");
        EXPECT_FALSE(m_progress->Aborted());
        plat::WindowId window = WaitVisible();
        ASSERT_NE(window, 0u);
        if (c.escape)
            ASSERT_TRUE(plat::PostKeyInput(window, VK_ESCAPE));
        else
            ASSERT_TRUE(plat::PostClick(Control(window, CProgressDlg::kAbortId)));
        ASSERT_TRUE(WaitAborted());
        EXPECT_TRUE(m_progress->AbortPressed());
        // Pressing Abort does not hide the window: the caller decides.
        EXPECT_TRUE(StateOf(window).visible);
        m_progress->Hide();
        // The flag outlasts Hide, so a caller may take the dialog down first and then ask whether
        // the user aborted. Only the next Show clears it.
        EXPECT_TRUE(m_progress->Aborted());
        m_progress->Show("", "Again");
        EXPECT_FALSE(m_progress->Aborted());
        m_progress->Hide();
    }
}

TEST_F(ProgressDlgTest, DisableAbortGreysTheButtonAndClearsAborted) {
    m_progress->Show("", "Running");
    plat::WindowId window = WaitVisible();
    ASSERT_NE(window, 0u);
    plat::WindowId abort = Control(window, CProgressDlg::kAbortId);
    ASSERT_TRUE(plat::PostClick(abort));
    ASSERT_TRUE(WaitAborted());
    // The whole click is handled before the button is switched off: a release still on its way
    // would press Abort once more after DisableAbort cleared the flag.
    ASSERT_TRUE(plat::WaitForThreadIdle(m_progress->m_nThreadID, 5000));
    m_progress->DisableAbort();
    EXPECT_FALSE(m_progress->Aborted());
    // Read without waiting: the button has to be grey by the time DisableAbort returns.
    EXPECT_FALSE(StateOf(abort).enabled);
    m_progress->EnableAbort();
    EXPECT_TRUE(StateOf(abort).enabled);
    m_progress->Hide();
}

// The states are compared straight after each setter, with no wait between, so every setter must
// have taken effect when it returns.
TEST_F(ProgressDlgTest, MessageAndBarAreSetDirectlyAndResetWhenHidden) {
    m_progress->Show("", "Running");
    plat::WindowId window = WaitVisible();
    ASSERT_NE(window, 0u);
    plat::WindowId message = Control(window, CProgressDlg::kMessageId);
    plat::WindowId bar = Control(window, CProgressDlg::kProgressId);
    m_progress->SetMessage("Loading OstraCal2 monitor");
    m_progress->SetProgress(40);
    CString text;
    m_progress->GetMessage(text);
    EXPECT_EQ(text, "Loading OstraCal2 monitor");
    EXPECT_EQ(StateOf(message).text, "Loading OstraCal2 monitor");
    EXPECT_EQ(StateOf(bar).position, 40);
    EXPECT_TRUE(StateOf(bar).visible);
    // A negative position hides the bar instead of moving it.
    m_progress->SetProgress(-1);
    EXPECT_FALSE(StateOf(bar).visible);
    // Leaves the bar at a position other than 0, so the reset that Hide makes can be seen.
    m_progress->SetProgress(70);
    // Visible and no appearance pending: the caller's wait cursor is on until Hide.
    EXPECT_TRUE(plat::IsWaitCursorOn());
    m_progress->Hide();
    EXPECT_FALSE(plat::IsWaitCursorOn());
    EXPECT_EQ(StateOf(message).text, "");
    EXPECT_FALSE(StateOf(bar).visible);
    EXPECT_EQ(StateOf(bar).position, 0);
}

// Must not wait for the window: the cursor is tested while the delay is still running, and
// SetMessage must not turn it on either.
TEST_F(ProgressDlgTest, WaitCursorStaysOffWhileTheAppearanceIsPending) {
    m_progress->Show("", "Running");
    m_progress->SetMessage("step 1");
    EXPECT_FALSE(plat::IsWaitCursorOn());
    m_progress->Hide();
}

TEST_F(ProgressDlgTest, RegisteredMessagesAreDroppedWhileVisible) {
    const UINT registered = plat::RegisterWindowMessage("OstraTestBroadcast");
    // Registered messages are recognisable by their number, from WM_REGISTERED_FIRST upwards; the
    // flood below is only meaningful if this one lies in that range.
    ASSERT_GE(registered, WM_REGISTERED_FIRST);
    m_progress->Show("", "Running");
    ASSERT_NE(WaitVisible(), 0u);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_progress->PostThreadMessage(registered));
    // The handshake still gets through behind them.
    m_progress->Hide();
    EXPECT_FALSE(m_progress->IsShown());
    EXPECT_EQ(m_display.VisibleWindow(CProgressDlg::kTemplateId), 0u);
}

// Shows and Hides of the two threads overlap in changing order, so the count moves between 0 and
// 2. A single lost or doubled step in the hundred pairs would leave the dialog shown or its
// appearance pending at the end.
TEST_F(ProgressDlgTest, CallersOnTwoThreadsKeepTheCountBalanced) {
    std::thread other([&] {
        for (int i = 0; i < 50; ++i) {
            m_progress->Show("", "other");
            m_progress->SetProgress(i);
            m_progress->Hide();
        }
    });
    for (int i = 0; i < 50; ++i) {
        m_progress->Show("", "main");
        (void)m_progress->Aborted();
        m_progress->Hide();
    }
    // The final checks hold only when both loops are done, and the lambda uses the fixture by
    // reference.
    other.join();
    EXPECT_FALSE(m_progress->IsShown());
    EXPECT_FALSE(m_progress->AppearancePending());
}

}  // namespace
