/*
 * Loads a shared library at run time, calls a function bound from it, and checks that failures
 * leave a text that says what went wrong.
 */
#include "platform/os/DynamicLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(DynamicLibraryTest, BindsFunctionsBySoname) {
    plat::DynamicLibrary library;
    ASSERT_TRUE(library.Open("libm.so.6")) << library.Error();
    // Nothing checks this signature against the library, so it must match the real function
    // exactly.
    auto cosine = library.Function<double (*)(double)>("cos");
    ASSERT_NE(nullptr, cosine);
    EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
    EXPECT_EQ(nullptr, library.Symbol("no_such_symbol_here"));
    EXPECT_NE(std::string::npos, library.Error().find("no_such_symbol_here"));
}

TEST(DynamicLibraryTest, FailuresCarryAText) {
    plat::DynamicLibrary library;
    EXPECT_FALSE(library.Open("libno-such-library.so.9"));
    EXPECT_NE(std::string::npos, library.Error().find("libno-such-library.so.9"));
    // A path with a directory must be absolute; a bare soname, as in the test above, is accepted.
    EXPECT_FALSE(library.Open("relative/libm.so.6"));
    EXPECT_NE(std::string::npos, library.Error().find("absolute path"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(nullptr, library.Symbol("cos"));
}

}  // namespace
