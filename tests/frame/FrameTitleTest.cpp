// The frame window's title decoration.
#include <gtest/gtest.h>

#include "module/CciBrinVISASupport.h"
#include "platform/frame/OstraFrame.h"
#include "platform/ui/CWnd.h"

namespace {

// Takes one window through an empty name, a named host, an off-line session and back, checking the
// whole title after each step. tLoaded is static, so it is zeroed at both ends to keep this
// window's title apart from other tests.
TEST(SetFrameTitle, DecoratesWithTheHostOrOfflineOnceCaptured) {
    CWnd window;
    RECT rect{0, 0, 100, 50};
    ASSERT_TRUE(window.Create(nullptr, "OSTRACAL", WS_CAPTION, rect, nullptr, 0));
    CciBrinVISASupport::tLoaded = 0;

    CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "", 0);
    CciBrinVISASupport::SetFrameTitle(&window);
    EXPECT_EQ(window.GetWindowTextString(), "OSTRACAL");

    CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "lab2", 0);
    CciBrinVISASupport::SetFrameTitle(&window);
    // Decorating twice must not stack up to "OSTRACAL [lab2] [lab2]".
    CciBrinVISASupport::SetFrameTitle(&window);
    EXPECT_EQ(window.GetWindowTextString(), "OSTRACAL [lab2]");

    int session = 0;
    ASSERT_EQ(OstraFrameOpen(&session, "", ApplicationOstraCal, 1), 0);
    CciBrinVISASupport::OstraFrameName(ApplicationOstraCal, "", 1);
    CciBrinVISASupport::SetFrameTitle(&window);
    EXPECT_EQ(window.GetWindowTextString(), "OSTRACAL [off-line]");
    EXPECT_EQ(OstraFrameClose(session), 0);

    // The name is still empty; closing the session is enough to remove the mark.
    CciBrinVISASupport::SetFrameTitle(&window);
    EXPECT_EQ(window.GetWindowTextString(), "OSTRACAL");
    window.DestroyWindow();
    CciBrinVISASupport::tLoaded = 0;
}

}  // namespace
