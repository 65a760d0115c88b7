#!/usr/bin/env bash
# Builds the fuzz configuration (build-fuzz/: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, only the parser libraries and their fuzz targets) and runs targets.
#   scripts/fuzz.sh TARGET SECONDS   fuzzes one target (fuzz/README.md lists them) for SECONDS
#   scripts/fuzz.sh all SECONDS      every target, at most FUZZ_JOBS at a time (default: the cores)
#   scripts/fuzz.sh check [SECONDS]  what ./test.sh runs: the include check of the configuration,
#                                    every seed and regression input once, then every target for
#                                    SECONDS (3) with the seeds as its start
# A run grows its own corpus in build-fuzz/fuzz-runs/TARGET/corpus (seeded from fuzz/corpus/TARGET,
# which a run never changes) and leaves what it found in build-fuzz/fuzz-runs/TARGET/: crash-*,
# timeout-*, leak-* and oom-* inputs. A finding fails the run; once its cause is fixed, the input
# goes into fuzz/corpus/TARGET/ as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/fuzz.sh TARGET|all SECONDS, or scripts/fuzz.sh check [SECONDS]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
mode=$1
seconds=${2:-3}
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || usage

build=build-fuzz
runs=$build/fuzz-runs
jobs=${FUZZ_JOBS:-$(nproc)}
targets=()
for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
done

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DOSTRA_FUZZ=ON -DOSTRA_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# Runs one target for `seconds`; its output goes to its log, and a finding fails it.
fuzz_one() {
    local target=$1 seconds=$2
    local dir=$runs/$target
    mkdir -p "$dir/corpus"
    # Hangs are findings too: no input of these parsers takes a second.
    if "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/" -print_final_stats=1 "$dir/corpus" "fuzz/corpus/$target" >"$dir/log" 2>&1; then
        echo "fuzz_$target: $(grep -m1 -o 'DONE.*' "$dir/log" || echo done) ($seconds s)"
        return 0
    fi
    echo "fuzz_$target FAILED; its log is $dir/log, the input $(ls "$dir"/crash-* "$dir"/timeout-* \
        "$dir"/leak-* "$dir"/oom-* 2>/dev/null | head -1)" >&2
    grep -m1 -A12 'ERROR\|property broken' "$dir/log" >&2 || tail -20 "$dir/log" >&2
    return 1
}

# Every seed and regression input once.
replay_all() {
    local status=0
    for target in "${targets[@]}"; do
        if ! "$build/bin/fuzz_$target" -runs=0 "fuzz/corpus/$target" >"$runs/$target.replay.log" 2>&1; then
            echo "fuzz_$target fails on an input of fuzz/corpus/$target (see $runs/$target.replay.log)" >&2
            status=1
        fi
    done
    return $status
}

fuzz_many() {
    local seconds=$1
    shift
    local status=0
    for target in "$@"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || status=1
        done
        fuzz_one "$target" "$seconds" &
    done
    while [ "$(jobs -rp | wc -l)" -gt 0 ]; do
        wait -n || status=1
    done
    return $status
}

mkdir -p "$runs"
case "$mode" in
check)
    status=0
    python3 scripts/check-includes.py "$build/ostra-include-map.json" || status=1
    replay_all || status=1
    fuzz_many "$seconds" "${targets[@]}" || status=1
    exit $status
    ;;
all)
    fuzz_many "$seconds" "${targets[@]}"
    ;;
*)
    [ -d "fuzz/corpus/$mode" ] || { echo "no fuzz target '$mode' (targets: ${targets[*]})" >&2; exit 2; }
    fuzz_one "$mode" "$seconds"
    ;;
esac
