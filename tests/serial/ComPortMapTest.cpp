#include "platform/serial/ComPortMap.h"

#include <gtest/gtest.h>

#include "tests/support/ConfigSandbox.h"

using testsupport::ConfigSandbox;

TEST(ComPortMap, DefaultRuleCountsFromTtyS0) {
    ConfigSandbox sandbox;  // no OstraPlatform.ini at all
    struct Case {
        int com;
        const char* path;
    } cases[] = {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {6, "/dev/ttyS5"}, {0, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com);
        EXPECT_EQ(plat::ComDevicePath(c.com), c.path);
    }
}

TEST(ComPortMap, OverrideReplacesOrRemovesTheDevice) {
    ConfigSandbox sandbox;
    sandbox.WriteIni("OstraPlatform.ini", "[Frame]\nLocal = 127.0.0.1:1\n"
                                          "[serial]\n"
                                          "com2 = /dev/pts/42\n"
                                          "COM3 = none\n"
                                          "COM4 =\n"
                                          "COM0 = /dev/ttyUSB0\n");
    struct Case {
        int com;
        const char* path;
    } cases[] = {{1, "/dev/ttyS0"}, {2, "/dev/pts/42"},  {3, ""},
                 {4, ""},           {0, "/dev/ttyUSB0"}, {5, "/dev/ttyS4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com);
        EXPECT_EQ(plat::ComDevicePath(c.com), c.path);
    }
}
