#!/usr/bin/env bash
# The main job on the virtual bench: a mainframe with two modules, probes and a deskew test
# fixture on them, the second fixture model and the meters, and OSTRACAL against it for a
# Manufacturing user who verifies the timebase unattended: the wizard picks the procedure, shows
# how to connect each probe section, runs the check, shows the results and appends them to the
# result file, which is printed at the end. In real windows when a display is available; without
# one through the scripted display, which plays scripts/demo.script (it answers the warm-up
# warning of a machine just booted and follows the wizard's pages to the program's end).
# In real windows the same script plays, so the run can be watched and ends by itself. Arguments
# replace OSTRACAL's command line (default: Manufacturing AutoVerify NoWait Timebase) and make the
# session one by hand: "./demo.sh Manufacturing" opens the main dialog for the technician.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
scenario=sim/scenarios/manufacturing-two-modules.scenario
by_hand=yes
if [ "$#" -eq 0 ]; then
    by_hand=no
    set -- Manufacturing AutoVerify NoWait Timebase
fi

# What the run leaves (trace, bench configuration, module logs, result file, bench transcript)
# stays in build/demo for inspection; each run starts it anew. The script is scripts/demo.script
# (a test plays it on this scenario, on a machine just booted and on one up for hours).
work=build/demo
rm -rf "$work"
mkdir -p "$work"
results="$work/bench/results/PvaSave.txt"

print_results() {
    if [ -s "$results" ]; then
        echo "The result file ($results):"
        tr -d '\r' < "$results" | sed 's/^/  /'
    else
        echo "No result file was written ($results)."
    fi
}

print_pages() {
    echo "The pages OSTRACAL showed (their titles; the whole trace is in $work/trace.jsonl):"
    grep '"id":1006,' "$work/trace.jsonl" 2>/dev/null | sed 's/.*"text":"\(.*\)"}$/  \1/' || echo "  (no trace)"
}

status=0
run_bench() {
    "$bin/ostra-bench" run "$scenario" --keep "$work/bench" -- "$bin/ostracal" "$@" 2>"$work/bench.log" || status=$?
    grep -v 'private directory kept' "$work/bench.log" | grep -v '^QStandardPaths:' >&2 || true
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    if [ "$by_hand" = yes ]; then
        echo "Starting the virtual bench and OSTRACAL in real windows, for you to drive: $*"
        run_bench "$@"
        print_results
        echo "OSTRACAL ended with exit code $status."
        exit "$status"
    fi
    echo "Running OSTRACAL on the virtual bench in real windows, driven by scripts/demo.script: $*"
    OSTRA_DISPLAY=qt OSTRA_UI_SCRIPT="$PWD/scripts/demo.script" OSTRA_UI_TRACE="$work/trace.jsonl" run_bench "$@"
else
    echo "No display: running OSTRACAL on the virtual bench unattended, through the scripted display: $*"
    OSTRA_DISPLAY=scripted OSTRA_UI_SCRIPT="$PWD/scripts/demo.script" OSTRA_UI_TRACE="$work/trace.jsonl" \
        run_bench "$@"
fi

print_pages
print_results
transcript="$work/bench/bench-transcript.txt"
if [ -f "$transcript" ]; then
    echo "What the bench exchanged with it: $(wc -l < "$transcript") lines in $transcript."
fi
echo "OSTRACAL ended with exit code $status."
exit "$status"
