// The stop signals: the first SIGTERM, SIGINT or SIGHUP asks for a stop (listeners hear of it on
// the watcher thread, the exit code becomes 128 + its number), a second one ends the process at
// once with that code, and SIGPIPE is ignored so a write to a closed pipe fails where it is made.
// Each case runs in a death test's child: the handlers stay for the life of a process.
#include "platform/os/StopSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Waits (bounded) for the watcher to have taken the stop.
bool StopSeen() {
    for (int i = 0; i < 5000 && !plat::StopRequested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return plat::StopRequested();
}

TEST(StopSignalsDeathTest, TheFirstSignalAsksForAStopAndTheSecondEndsAtOnce) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(
            {
                plat::InstallStopSignals();
                std::atomic<int> heard{0};
                plat::AddStopListener([&heard](int n) { heard = n; });
                ::raise(number);
                if (!StopSeen() || heard != number || plat::StopExitCode(0) != 128 + number)
                    ::_exit(1);
                // The program does not stop (nothing here listens to it): the second one ends it.
                ::raise(number);
                std::this_thread::sleep_for(std::chrono::seconds(10));
                ::_exit(2);
            },
            testing::ExitedWithCode(128 + number), "");
    }
}

TEST(StopSignalsDeathTest, AWriteToAClosedPipeFailsWhereItIsMade) {
    EXPECT_EXIT(
        {
            plat::InstallStopSignals();
            int fds[2];
            if (::pipe(fds) != 0)
                ::_exit(1);
            ::close(fds[0]);
            const ssize_t written = ::write(fds[1], "x", 1);
            ::_exit(written < 0 && errno == EPIPE ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StopSignals, OnlyTheFirstRequestCountsAndALateListenerHearsOfIt) {
    plat::ClearStopForTests();
    int calls = 0;
    const int id = plat::AddStopListener([&calls](int) { ++calls; });
    EXPECT_TRUE(plat::RequestStop(SIGTERM));
    EXPECT_FALSE(plat::RequestStop(SIGINT));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(plat::StopSignal(), SIGTERM);
    EXPECT_EQ(plat::StopExitCode(4), 143);
    int late = 0;
    const int lateId = plat::AddStopListener([&late](int n) { late = n; });
    EXPECT_EQ(late, SIGTERM);
    plat::RemoveStopListener(id);
    plat::RemoveStopListener(lateId);
    plat::ClearStopForTests();
    EXPECT_EQ(plat::StopExitCode(4), 4);
}

}  // namespace
