// A key without a control id goes to the front window that takes input as soon as that window's
// thread waits for input: Escape reaches the progress dialog while the thread that showed it is
// busy (an instrument wait), as it does for a user.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/os/Clock.h"
#include "platform/ui_scripted/Driver.h"
#include "resources/dialogs/OstracalDialogs.h"
#include "wizard/CProgressDlg.h"

namespace {

// The busy loop's own bound; the driver's limit comes long before it.
constexpr auto kBusyLimit = std::chrono::seconds(30);

int BusyUntilAborted(int, char**) {
    auto* progress = new CProgressDlg;
    progress->Show("Checking for optional test fixture.", "Please wait.");
    const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
    // Polls as a long measurement does: the thread never waits for input meanwhile.
    while (!progress->Aborted() && std::chrono::steady_clock::now() < deadline)
        plat::Sleep(10);
    const int aborted = progress->Aborted() ? 1 : 0;
    progress->Hide();
    progress->Shutdown(5000);
    return aborted;
}

TEST(ProgressKey, EscapeReachesTheProgressDialogWhileItsCallerIsBusy) {
    ostra::OstracalDialogs::Register();
    plat::scripted::Driver d(10000);
    ASSERT_TRUE(d.Start(&BusyUntilAborted).ok());
    plat::scripted::Result shown = d.WaitWindow(CProgressDlg::kTemplateId);
    ASSERT_TRUE(shown) << shown.error();
    plat::scripted::Result pressed = d.Key(VK_ESCAPE);
    EXPECT_TRUE(pressed) << pressed.error();
    int code = -1;
    ASSERT_TRUE(d.WaitExit(&code).ok());
    EXPECT_EQ(code, 1);
}

}  // namespace
