/*
 * Checks the Windows-style primitives one by one and together: events, semaphores, threads, the
 * wait for several of them, and the critical section. Most cases run on one thread and use a zero
 * time-out to ask whether an object is signalled without blocking. The threaded cases hand work
 * over through events or semaphores, then join and compare exit codes, where 99 stands for a wait
 * that failed inside the worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/os/CriticalSection.h"
#include "platform/os/Event.h"
#include "platform/os/Semaphore.h"
#include "platform/os/Thread.h"

namespace {

// Every wait that is expected to succeed gets this bound, so a fault fails instead of hanging.
constexpr DWORD kWatchdogMs = 5000;

TEST(EventTest, ManualResetReleasesEveryWaitUntilReset) {
    plat::Event event(true);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

// The second constructor argument creates the event already set. The first wait takes that signal,
// so the next one finds nothing.
TEST(EventTest, AutoResetIsConsumedByOneWait) {
    plat::Event event(false, true);
    EXPECT_TRUE(event.IsSet());  // looking does not consume
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

// Nothing sets this event, so the wait must run its full 50 ms; returning early would fail the
// lower bound.
TEST(EventTest, TimedWaitWaitsAtLeastItsTimeOut) {
    plat::Event event(true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(EventTest, SetFromAnotherThreadWakesTheWaiter) {
    plat::Event request(false);
    plat::Event answer(false);
    plat::Thread worker;
    ASSERT_TRUE(worker.Start([&]() -> DWORD {
        if (!request.Wait(kWatchdogMs))
            return 99;
        answer.Set();
        return 2;
    }));
    // The worker may not have reached its wait yet. The event stays set until a wait takes it, so
    // the signal is not lost.
    request.Set();
    EXPECT_TRUE(answer.Wait(kWatchdogMs));
    ASSERT_TRUE(worker.Join(kWatchdogMs));
    EXPECT_EQ(2u, worker.ExitCode());
}

// The order of the list is the priority: with several objects signalled, the lowest index wins.
// Putting the exit event first therefore lets a stop win over pending work.
TEST(WaitForMultipleTest, ReturnsLowestSignalledIndexAndConsumesOnlyThatOne) {
    plat::Event exitEvent(true);
    plat::Event first(false);
    plat::Event second(false);
    EXPECT_EQ(WAIT_TIMEOUT, plat::WaitForMultiple({&exitEvent, &first, &second}, false, 0));

    first.Set();
    second.Set();
    // Both auto-reset events are set, but only index 1 is taken. The one at index 2 keeps its
    // signal and is returned by the next call.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, plat::WaitForMultiple({&exitEvent, &first, &second}, false, kWatchdogMs));
    EXPECT_FALSE(first.IsSet());
    EXPECT_TRUE(second.IsSet());
    EXPECT_EQ(WAIT_OBJECT_0 + 2, plat::WaitForMultiple({&exitEvent, &first, &second}, false, kWatchdogMs));

    exitEvent.Set();
    EXPECT_EQ(WAIT_OBJECT_0, plat::WaitForMultiple({&exitEvent, &first}, false, kWatchdogMs));
    // A manual-reset event is still set after the wait that returned it.
    EXPECT_TRUE(exitEvent.IsSet());
}

// A wait for all must not take the objects that are ready while others are missing, or their
// signals would be lost on a time-out.
TEST(WaitForMultipleTest, WaitAllTakesEverythingOrNothing) {
    plat::Event manual(true);
    plat::Event automatic(false);
    plat::Semaphore semaphore(0, 1);

    automatic.Set();
    EXPECT_EQ(WAIT_TIMEOUT, plat::WaitForMultiple({&manual, &automatic, &semaphore}, true, 20));
    EXPECT_TRUE(automatic.IsSet());  // not consumed by the failed wait

    manual.Set();
    ASSERT_TRUE(semaphore.Release());
    // Success with wait-all is reported as WAIT_OBJECT_0, not as the index of some object. It
    // resets the auto-reset event and takes the semaphore's one count, but leaves the manual event
    // set.
    EXPECT_EQ(WAIT_OBJECT_0, plat::WaitForMultiple({&manual, &automatic, &semaphore}, true, kWatchdogMs));
    EXPECT_FALSE(automatic.IsSet());
    EXPECT_EQ(0, semaphore.Count());
    EXPECT_TRUE(manual.IsSet());
}

TEST(WaitForMultipleTest, RefusesBadLists) {
    plat::Event event(true, true);
    EXPECT_EQ(WAIT_FAILED, plat::WaitForMultiple({}, false, 0));
    EXPECT_EQ(WAIT_FAILED, plat::WaitForMultiple({&event, nullptr}, false, 0));
    // The same object twice is refused only when waiting for all; a wait for any accepts it and
    // returns the first index.
    EXPECT_EQ(WAIT_FAILED, plat::WaitForMultiple({&event, &event}, true, 0));
    EXPECT_EQ(WAIT_OBJECT_0, plat::WaitForMultiple({&event, &event}, false, 0));
}

TEST(WaitForMultipleTest, WaitsForThreadsToEnd) {
    plat::Event exitEvent(true);
    plat::Thread reader;
    plat::Thread writer;
    ASSERT_TRUE(reader.Start([&]() -> DWORD { return exitEvent.Wait(kWatchdogMs) ? 1 : 99; }));
    ASSERT_TRUE(writer.Start([&]() -> DWORD { return exitEvent.Wait(kWatchdogMs) ? 2 : 99; }));
    // A thread counts as signalled once it has ended. Both workers are still held by exitEvent
    // here, so the zero time-out must expire.
    EXPECT_EQ(WAIT_TIMEOUT, plat::WaitForMultiple({&reader, &writer}, true, 0));
    exitEvent.Set();
    EXPECT_EQ(WAIT_OBJECT_0, plat::WaitForMultiple({&reader, &writer}, true, kWatchdogMs));
    EXPECT_EQ(1u, reader.ExitCode());
    EXPECT_EQ(2u, writer.ExitCode());
}

// From 0, releasing 2 reaches the maximum and reports 0 as the previous count. One more would make
// 3, so it is refused, yet the previous count, now 2, is still reported.
TEST(SemaphoreTest, ReleaseAboveTheMaximumFailsAndChangesNothing) {
    plat::Semaphore semaphore(0, 2);
    LONG previous = -1;
    EXPECT_TRUE(semaphore.Release(2, &previous));
    EXPECT_EQ(0, previous);
    EXPECT_FALSE(semaphore.Release(1, &previous));
    EXPECT_EQ(2, previous);
    EXPECT_EQ(2, semaphore.Count());
    // A release of nothing is refused too, so it cannot serve as a way to read the count.
    EXPECT_FALSE(semaphore.Release(0));

    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(SemaphoreTest, HandshakeBetweenThreads) {
    // The shape of a show/hide handshake: the caller posts, then waits for the other thread.
    plat::Semaphore handled(0, 1);
    plat::Event posted(false);
    plat::Thread uiThread;
    ASSERT_TRUE(uiThread.Start([&]() -> DWORD {
        for (int i = 0; i < 3; ++i) {
            if (!posted.Wait(kWatchdogMs) || !handled.Release())
                return 99;
        }
        return 0;
    }));
    for (int i = 0; i < 3; ++i) {
        posted.Set();
        ASSERT_TRUE(handled.Wait(kWatchdogMs)) << "round " << i;
    }
    ASSERT_TRUE(uiThread.Join(kWatchdogMs));
    EXPECT_EQ(0u, uiThread.ExitCode());
}

TEST(ThreadTest, ExitCodeIsStillActiveUntilTheFunctionReturns) {
    plat::Event release(true);
    plat::Thread thread;
    EXPECT_EQ(0u, thread.ExitCode());
    // The largest 32-bit value shows that the exit code comes back whole and is not taken for an
    // error.
    ASSERT_TRUE(thread.Start([&]() -> DWORD { return release.Wait(kWatchdogMs) ? 0xFFFFFFFFu : 99; }));
    // A thread that is already running refuses another start and goes on with its first function.
    EXPECT_FALSE(thread.Start([]() -> DWORD { return 0; }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(STILL_ACTIVE, thread.ExitCode());
    // A join that times out leaves the thread running, so it can be joined again later.
    EXPECT_FALSE(thread.Join(10));
    release.Set();
    ASSERT_TRUE(thread.Join(kWatchdogMs));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(0xFFFFFFFFu, thread.ExitCode());
}

// With nothing to wait for, even a zero time-out succeeds. An empty function is refused at the
// start.
TEST(ThreadTest, NeverStartedThreadJoinsAtOnce) {
    plat::Thread thread;
    EXPECT_TRUE(thread.Join(0));
    EXPECT_FALSE(thread.Start(nullptr));
}

TEST(CriticalSectionTest, GuardsSharedDataAndMayBeReentered) {
    plat::CriticalSection section;
    int counter = 0;  // deliberately not atomic: the lock must protect it
    // Declared after the section and the counter, which the workers use by reference, so the
    // thread objects are destroyed first.
    std::vector<std::unique_ptr<plat::Thread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(std::make_unique<plat::Thread>());
        ASSERT_TRUE(threads.back()->Start([&]() -> DWORD {
            for (int i = 0; i < 1000; ++i) {
                plat::CriticalSectionLock outer(section);
                // The same thread takes the section a second time; a lock that could not be
                // re-entered would block here for good.
                plat::CriticalSectionLock inner(section);
                ++counter;
            }
            return 0;
        }));
    }
    for (auto& thread : threads)
        ASSERT_TRUE(thread->Join(kWatchdogMs));
    plat::CriticalSectionLock lock(section);
    // Four threads add 1000 each; an update lost between threads would leave less than 4000.
    EXPECT_EQ(4000, counter);
}

}  // namespace
