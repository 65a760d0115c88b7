/*
 * Checks the fatal error report, which shows one message box with the place and the text and then
 * ends the process with code 1. Each failing call runs in a death test's child process, and
 * PrintBox writes the box to stderr, where the matchers can read it. The fixture supplies the
 * string table that the report's wording comes from, and single tests take it away or narrow it to
 * see what is still reported.
 */
#include "app/core/GblAppSwError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os/MessageBoxHook.h"
#include "resources/OstracalResource.h"
#include "resources/OstracalStrings.h"

namespace {

using ::testing::AllOf;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

// Prints each box with its style, so the death tests can check what was shown and how often.
int PrintBox(const char* text, const char* caption, UINT style) {
    // The parent process shows no box, so the count starts from zero in each child and the first
    // box there is number 1.
    static int count = 0;
    std::fprintf(stderr, "box %d [%s] style 0x%X: %s\n", ++count, caption, style, text);
    return plat::DefaultMessageBoxAnswer(style);
}

class GblAppSwErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ostra::OstracalStrings::Register();
        plat::SetMessageBoxHandler(&PrintBox);
    }
    void TearDown() override {
        plat::SetMessageBoxHandler(nullptr);
        plat::SetStringLookup(nullptr);
    }
};

// The path is cut at the last backslash, and the absence of "box 2" shows that the user is told
// only once.
TEST_F(GblAppSwErrorTest, ShowsFileWithoutDirectoriesLineAndMessageThenExits) {
    EXPECT_EXIT(
        GblAppSwError("CAcqModule::Write: zero message length.", "C:\\build\\module\\CAcqModule.cpp", 214),
        ExitedWithCode(1),
        AllOf(HasSubstr(
                  "box 1 [OSTRACAL] style 0x1010: OSTRACAL Software Internal Error (CAcqModule.cpp:214):\n"
                  "CAcqModule::Write: zero message length.\n"
                  "Terminating the OSTRACAL application.\n"),
              HasSubstr("\n\nPlease power down and restart the application.\n"), Not(HasSubstr("box 2"))));
}

TEST_F(GblAppSwErrorTest, MacroReportsTheCallersFileAndLine) {
    // The expected line is the one directly below, so nothing may be inserted between the two.
    const std::string place = "GblAppSwErrorTest.cpp:" + std::to_string(__LINE__ + 1) + "):\nboom";
    EXPECT_EXIT(GBL_APP_SW_ERROR("boom"), ExitedWithCode(1), HasSubstr(place));
    EXPECT_EXIT(GblAppSwError("unix path", "/work/src/fixture/CKalder.cpp", 7), ExitedWithCode(1),
                HasSubstr("(CKalder.cpp:7):\nunix path"));
}

TEST_F(GblAppSwErrorTest, WithoutItsTemplateStillNamesThePlaceOnce) {
    EXPECT_EXIT(
        {
            plat::SetStringLookup(nullptr);
            GblAppSwError("lost template", "x\\y\\Z.cpp", 12);
        },
        ExitedWithCode(1),
        AllOf(HasSubstr("box 1 [OSTRACAL] style 0x1010: "), HasSubstr("Z.cpp:12"), HasSubstr("lost template"),
              Not(HasSubstr("box 2"))));
}

TEST_F(GblAppSwErrorTest, FailedStringLoadNamesTheSymbol) {
    EXPECT_EQ(CString("Slot"), GBL_LOAD_STRING(IDS_SLOT_STRING));
    // As above, the lambda has to stay on the very next line, since the macro reports the line
    // where it is written.
    const int line = __LINE__ + 1;
    auto loadWarning = [] { return GBL_LOAD_STRING(IDS_WARMUP_WARNING_MSG); };
    const std::string place = "GblAppSwErrorTest.cpp:" + std::to_string(line) + "):\n";
    EXPECT_EXIT(
        {
            plat::SetStringLookup([](UINT id, std::string& out) {
                return id == IDS_AP_ERROR && ostra::OstracalStrings::Lookup(id, out);
            });
            loadWarning();
        },
        ExitedWithCode(1), HasSubstr(place + "Failed to load string IDS_WARMUP_WARNING_MSG\n"));
}

}  // namespace
