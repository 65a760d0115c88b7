#pragma once
// A property a fuzz target holds beyond "does not crash": when it fails, the target says which
// and aborts, and the fuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Check(bool holds, const char* property) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", property);
    std::abort();
}

}  // namespace fuzz
