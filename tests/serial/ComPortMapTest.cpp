/*
 * Checks how a COM number becomes a device path under the rules in the sandbox's
 * OstraPlatform.ini. An entry for the port itself comes first, then the section's Default entry,
 * then the built-in /dev/ttyS numbering. Each test writes its settings before asking, and an empty
 * path stands for a port without a device.
 */
#include "platform/serial/ComPortMap.h"

#include <gtest/gtest.h>

#include "tests/support/ConfigSandbox.h"

using testsupport::ConfigSandbox;

TEST(ComPortMap, DefaultRuleCountsFromTtyS0) {
    ConfigSandbox sandbox;  // no OstraPlatform.ini at all
    struct Case {
        int com;
        // The device number is one below the COM number, so COM6 is /dev/ttyS5; zero and negative
        // numbers give an empty path.
        const char* path;
    } cases[] = {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {6, "/dev/ttyS5"}, {0, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com);
        EXPECT_EQ(plat::ComDevicePath(c.com), c.path);
    }
}

TEST(ComPortMap, OverrideReplacesOrRemovesTheDevice) {
    ConfigSandbox sandbox;
    // Section and key names match in any letter case, and both "none" and an empty value remove
    // the device. COM5 has no entry and keeps /dev/ttyS4, while COM0 gets a device only because an
    // entry names it.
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

TEST(ComPortMap, TheDefaultEntryRulesThePortsNotNamed) {
    struct Case {
        const char* rule;
        int com;
        const char* path;
    } cases[] = {
        {"Default = none", 1, ""},
        {"Default =", 4, ""},
        {"default = NONE", 6, ""},
        {"Default = /dev/ttyUSB", 1, "/dev/ttyUSB0"},
        {"Default = /dev/ttyUSB", 3, "/dev/ttyUSB2"},
        // A port the section names keeps its entry; COM0 and lower never have a device.
        {"Default = none", 2, "/dev/pts/42"},
        {"Default = /dev/ttyUSB", 0, ""},
        {"Default = /dev/ttyUSB", -2, ""},
    };
    // A Default path is a prefix to which the COM number less one is added: COM3 gives
    // /dev/ttyUSB2.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ", COM" + std::to_string(c.com));
        ConfigSandbox sandbox;
        sandbox.WriteIni("OstraPlatform.ini", std::string("[Serial]\nCOM2 = /dev/pts/42\n") + c.rule + "\n");
        EXPECT_EQ(plat::ComDevicePath(c.com), c.path);
    }
}
