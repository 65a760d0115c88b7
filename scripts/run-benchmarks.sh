#!/usr/bin/env bash
# Builds the benchmarks in the optimised configuration (build/, as the demo) and runs them one
# after the other, each printing its measurements beside their floor, the ratios and the goals.
# Fails when a goal was missed. Arguments go to the fixture benchmark (its rounds, default 100).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_BUILD_TESTS=OFF >/dev/null
benchmarks=(fixture_bench visa_roundtrip_bench adjust_burn_bench)
cmake --build build -j "$(nproc)" --target "${benchmarks[@]}" >/dev/null
status=0
build/bin/fixture_bench "$@" || status=$?
echo
build/bin/visa_roundtrip_bench || status=$?
echo
build/bin/adjust_burn_bench || status=$?
if [ "$status" -ne 0 ]; then
    echo "A goal was missed (see above)."
fi
exit "$status"
