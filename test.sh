#!/usr/bin/env bash
# Installs what is missing, builds the test configurations and runs every test.
#   build-tsan/  ThreadSanitizer, only the tests of threaded code
#   build-test/  AddressSanitizer and UndefinedBehaviorSanitizer, every test
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DOSTRA_SANITIZE=thread -DOSTRA_WERROR=ON >/dev/null
cmake --build build-tsan --target ostra_threaded_tests -j "$jobs"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest -L threaded --output-on-failure -j "$jobs" --timeout 300)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DOSTRA_SANITIZE=address,undefined -DOSTRA_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
cd build-test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$jobs" --timeout 300
