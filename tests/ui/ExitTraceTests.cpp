// The trace of a run that ends on the fatal path (a box, then the process ends at once) still
// ends with the exit line and its code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/Process.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui_scripted/RunProgram.h"
#include "platform/ui_scripted/TraceWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextFiles.h"

namespace {

constexpr const char* kTracePathVariable = "OSTRA_EXIT_TEST_TRACE";

// The trace file of a test. The death test's child runs the test again from its start: it
// takes the path its parent chose.
std::string TracePath(const testsupport::TestDirectory& test) {
    const char* inherited = std::getenv(kTracePathVariable);
    return inherited ? inherited : test.File("exit-trace.jsonl");
}

int FatalProgram(int, char**) {
    AfxMessageBox("Internal error", MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    plat::ExitProcessNow(1);
}

// Runs the program unattended, as a production run does, tracing to `tracePath`.
void RunFatalProgram(const std::string& tracePath) {
    ::unsetenv("OSTRA_UI_SCRIPT");
    ::setenv("OSTRA_UI_TRACE", tracePath.c_str(), 1);
    char name[] = "fatal";
    char* argv[] = {name, nullptr};
    plat::scripted::RunProgram(1, argv, &FatalProgram);
}

TEST(ExitTrace, TheFatalPathEndsTheTraceWithItsExitCode) {
    testsupport::TestDirectory test;
    const std::string path = TracePath(test);
    testsupport::ScopedEnv chosen(kTracePathVariable, path);
    EXPECT_EXIT(RunFatalProgram(path), testing::ExitedWithCode(1), "");

    std::vector<std::string> lines = testsupport::ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(R"({"event":"box","text":"Internal error",)", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], R"({"event":"exit","code":1})");
}

// On the fatal path too a trace that cannot be written is said; the process keeps its code.
TEST(ExitTrace, ATraceThatCannotBeWrittenIsSaidOnTheFatalPath) {
    EXPECT_EXIT(RunFatalProgram("/dev/full"), testing::ExitedWithCode(1),
                "cannot write the trace file /dev/full: No space left on device");
}

// Every line is checked, the last one at the close too: a failed trace stays failed and takes
// no further line.
TEST(ExitTrace, AWriterThatCannotWriteSaysSoAndFailsItsClose) {
    plat::scripted::TraceWriter trace;
    std::string error;
    ASSERT_TRUE(trace.Open("/dev/full", error)) << error;
    EXPECT_FALSE(trace.Failed());
    testing::internal::CaptureStderr();
    trace.Write("\"event\":\"beep\"");
    trace.Write("\"event\":\"beep\"");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(trace.Failed());
    EXPECT_EQ(said, "OSTRA_UI_TRACE: cannot write the trace file /dev/full: No space left on device\n");
    EXPECT_FALSE(trace.Close());

    testsupport::TestDirectory test;
    ASSERT_TRUE(trace.Open(test.File("whole.jsonl").c_str(), error)) << error;
    trace.Write("\"event\":\"beep\"");
    EXPECT_FALSE(trace.Failed());
    EXPECT_TRUE(trace.Close());
}

TEST(ExitTrace, AClosedTraceGetsNoExitLine) {
    testsupport::TestDirectory test;
    const std::string path = TracePath(test);
    testsupport::ScopedEnv chosen(kTracePathVariable, path);
    EXPECT_EXIT(
        {
            plat::scripted::TraceWriter trace;
            std::string error;
            if (!trace.Open(path.c_str(), error))
                plat::ExitProcessNow(10);
            trace.WriteExitOnProcessExit();
            trace.Write("\"event\":\"beep\"");
            trace.Close();
            plat::ExitProcessNow(2);
        },
        testing::ExitedWithCode(2), "");

    std::vector<std::string> lines = testsupport::ReadLines(path);
    EXPECT_EQ(lines, std::vector<std::string>{R"({"event":"beep"})"});
}

TEST(ExitTrace, TheObserverIsCalledOnceEvenWhenItEndsTheProcessItself) {
    EXPECT_EXIT(
        {
            static int calls = 0;
            plat::SetExitObserver([](int code) {
                ++calls;
                plat::ExitProcessNow(calls == 1 ? code + 1 : 99);
            });
            plat::ExitProcessNow(4);
        },
        testing::ExitedWithCode(5), "");
}

}  // namespace
