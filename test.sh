#!/usr/bin/env bash
# Installs what is missing, builds the test configurations and runs every test.
#   build-tsan/  ThreadSanitizer, only the tests of threaded code
#   build-test/  AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   build-fuzz/  clang and libFuzzer, the parsers alone: every seed and regression input once,
#                then each fuzz target for a few seconds (scripts/fuzz.sh check)
# Before them, the code format of every source is checked (scripts/check-format.sh).
# Every stage always runs; the script fails when any failed.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
# Most tests wait on the bench (serial lines, pauses, timers, the other process of a run) rather
# than compute, so six times as many run at once as there are cores: on two cores that halves the
# stages' run time against twice as many, and repeated runs stayed steady.
test_jobs=$((6 * jobs))
export QT_QPA_PLATFORM=offscreen

# The code format is checked first; its result joins the others at the end, so a format slip
# does not hide what the tests say.
format_status=0
./scripts/check-format.sh || format_status=$?

# A fatal internal error ends the process at once without joining its threads, on purpose, so
# thread leaks at exit are not reported.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 report_thread_leaks=0"
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A locale with a decimal comma, built into the build tree without touching the system, so that
# the tests which show numbers do not depend on the locale run instead of skipping. Without
# localedef or its sources those tests skip as before. Only the test runs see LOCPATH.
test_env=()
locale_dir="$PWD/build-test/locale"
if command -v localedef >/dev/null && [ -f /usr/share/i18n/locales/de_DE ]; then
    rm -rf "$locale_dir" && mkdir -p "$locale_dir"
    if localedef -i de_DE -f UTF-8 "$locale_dir/de_DE.UTF-8" >/dev/null 2>&1; then
        test_env=(LOCPATH="$locale_dir")
    else
        echo "Could not build the de_DE.UTF-8 locale; the locale tests will skip."
    fi
fi

# The test configurations build in batches of eight sources a unit, which halves their compile
# time: names in unnamed namespaces must stay distinct across the sources of one target. The
# demo's build (demo.sh) still compiles every source on its own, so a source that includes too
# little does not go unseen there.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8)

tsan_status=0
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DOSTRA_SANITIZE=thread -DOSTRA_WERROR=ON "${unity[@]}" >/dev/null
cmake --build build-tsan --target ostra_threaded_tests -j "$jobs"
(cd build-tsan && env "${test_env[@]}" ctest -L threaded --output-on-failure -j "$test_jobs" --timeout 300) || tsan_status=$?

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DOSTRA_SANITIZE=address,undefined -DOSTRA_WERROR=ON "${unity[@]}" >/dev/null
cmake --build build-test -j "$jobs"
test_status=0
(cd build-test && env "${test_env[@]}" ctest --output-on-failure -j "$test_jobs" --timeout 300) || test_status=$?

fuzz_status=0
./scripts/fuzz.sh check 3 || fuzz_status=$?

if [ "$format_status" -ne 0 ]; then
    echo "The code format check failed (see the files named above)."
    [ "$tsan_status" -eq 0 ] && [ "$test_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && exit "$format_status"
fi
if [ "$tsan_status" -ne 0 ]; then
    echo "ThreadSanitizer stage failed (see above)."
    exit "$tsan_status"
fi
if [ "$fuzz_status" -ne 0 ]; then
    echo "Fuzz stage failed (see above; scripts/fuzz.sh and fuzz/README.md say what to do)."
    [ "$test_status" -eq 0 ] && exit "$fuzz_status"
fi
exit "$test_status"
