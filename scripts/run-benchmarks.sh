#!/usr/bin/env bash
# Builds the benchmarks in the optimised configuration (build-bench/: the demo's options, with the
# test libraries configured, since the wizard run benchmark runs the program through the tests'
# harness) and runs them one after the other, each printing its measurements beside their floor,
# the ratios and the goals. Fails when a goal was missed. Arguments go to the fixture benchmark
# (its rounds, default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_BUILD_TESTS=ON >/dev/null
benchmarks=(fixture_bench visa_roundtrip_bench adjust_burn_bench wizard_run_bench gpib_churn_bench)
cmake --build build-bench -j "$(nproc)" --target "${benchmarks[@]}" >/dev/null
status=0
build-bench/bin/fixture_bench "$@" || status=$?
echo
build-bench/bin/visa_roundtrip_bench || status=$?
echo
build-bench/bin/adjust_burn_bench || status=$?
echo
build-bench/bin/wizard_run_bench || status=$?
echo
build-bench/bin/gpib_churn_bench || status=$?
if [ "$status" -ne 0 ]; then
    echo "A goal was missed (see above)."
fi
exit "$status"
