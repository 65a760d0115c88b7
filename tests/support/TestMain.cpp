#include <gtest/gtest.h>

// Death tests fork while other threads may run (timers, serial readers, display threads);
// the threadsafe style re-executes the test binary instead of forking a multi-threaded process.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
