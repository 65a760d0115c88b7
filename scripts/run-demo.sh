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
# Options before them:
#   --time-scale S       runs the bench and the program at the time scale S (see sim/README.md,
#                        "Time scale"): every wait 1/S times shorter, and every result says so
#   --every-procedure    runs every procedure built, unattended, on sim/scenarios/every-procedure.scenario
#                        at its time scale (0.01: about a minute in all)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
scenario=sim/scenarios/manufacturing-two-modules.scenario
script="$PWD/scripts/demo.script"
time_scale=
every_procedure=no
while [ "$#" -gt 0 ]; do
    case "$1" in
        --time-scale)
            [ "$#" -ge 2 ] || { echo "--time-scale needs a number in (0, 1]" >&2; exit 2; }
            time_scale=$2
            shift 2 ;;
        --every-procedure)
            every_procedure=yes
            shift ;;
        *) break ;;
    esac
done
by_hand=yes
if [ "$every_procedure" = yes ]; then
    by_hand=no
    scenario=sim/scenarios/every-procedure.scenario
    script="$PWD/scripts/demo-unattended.script"
    # Every procedure built so far: an adjustment block, then a verification block.
    set -- Manufacturing AutoCalibrate AutoVerify NoWait Timebase RestoreDefaults
elif [ "$#" -eq 0 ]; then
    by_hand=no
    set -- Manufacturing AutoVerify NoWait Timebase
fi
scale_option=()
if [ -n "$time_scale" ]; then
    scale_option=(--time-scale "$time_scale")
    echo "Time scale: $time_scale (set by --time-scale): every wait is shorter, and every result says so."
elif scale=$(sed -n 's/^time_scale *= *\([^ ]*\).*/\1/p' "$scenario") && [ -n "$scale" ]; then
    echo "Time scale: $scale (the scenario's): every wait is shorter, and every result says so."
else
    echo "Time scale: 1 (the machine's own time: every wait as long as the measurement method asks)."
fi

# What the run leaves (trace, bench configuration, module logs, result file and the run's data
# beside it, bench transcript, the certificate) stays in build/demo for inspection; each run starts it anew. The script is scripts/demo.script
# (a test plays it on this scenario, on a machine just booted and on one up for hours).
work=build/demo
rm -rf "$work"
mkdir -p "$work"
results="$work/bench/results/PvaSave.txt"
journal="$work/bench/results/PvaSave.jsonl"
database="$work/bench/results/ostracal-results.sqlite"
certificate="$work/certificate.html"

print_results() {
    if [ -s "$results" ]; then
        echo "The result file ($results):"
        tr -d '\r' < "$results" | sed 's/^/  /'
    else
        echo "No result file was written ($results)."
    fi
}

# Beside the result file: the run's records as JSON Lines, the history database and the
# certificate of the last run stored (ostracal-results writes it from the database).
print_data() {
    if [ -s "$journal" ]; then
        echo "The run's records, as JSON Lines: $journal ($(wc -l < "$journal") lines)"
    else
        echo "No records were written beside the result file ($journal)."
    fi
    if [ ! -f "$database" ]; then
        echo "No run was stored in the history database ($database)."
        return
    fi
    echo "The history database: $database. Its runs ($bin/ostracal-results --database $database list):"
    "$bin/ostracal-results" --database "$database" list | sed 's/^/  /' || return 0
    local last
    last=$("$bin/ostracal-results" --database "$database" list | awk 'NR > 1 { run = $1 } END { print run }')
    if [ -n "$last" ] && "$bin/ostracal-results" --database "$database" certificate "$last" -o "$certificate" >/dev/null; then
        echo "The certificate of run $last, to open in a browser or print: $certificate"
    fi
}

print_pages() {
    echo "The pages OSTRACAL showed (their titles; the whole trace is in $work/trace.jsonl):"
    grep '"id":1006,' "$work/trace.jsonl" 2>/dev/null | sed 's/.*"text":"\(.*\)"}$/  \1/' || echo "  (no trace)"
}

status=0
run_bench() {
    "$bin/ostra-bench" run "$scenario" --keep "$work/bench" "${scale_option[@]}" -- "$bin/ostracal" "$@" \
        2>"$work/bench.log" || status=$?
    grep -v 'private directory kept' "$work/bench.log" | grep -v '^QStandardPaths:' >&2 || true
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    if [ "$by_hand" = yes ]; then
        echo "Starting the virtual bench and OSTRACAL in real windows, for you to drive: $*"
        run_bench "$@"
        print_results
        print_data
        echo "OSTRACAL ended with exit code $status."
        exit "$status"
    fi
    echo "Running OSTRACAL on the virtual bench in real windows, driven by ${script#"$PWD/"}: $*"
    OSTRA_DISPLAY=qt OSTRA_UI_SCRIPT="$script" OSTRA_UI_TRACE="$work/trace.jsonl" run_bench "$@"
else
    echo "No display: running OSTRACAL on the virtual bench unattended, through the scripted display: $*"
    OSTRA_DISPLAY=scripted OSTRA_UI_SCRIPT="$script" OSTRA_UI_TRACE="$work/trace.jsonl" run_bench "$@"
fi

print_pages
print_results
print_data
transcript="$work/bench/bench-transcript.txt"
if [ -f "$transcript" ]; then
    echo "What the bench exchanged with it: $(wc -l < "$transcript") lines in $transcript."
fi
echo "OSTRACAL ended with exit code $status."
exit "$status"
