#!/usr/bin/env bash
# The main job on the virtual bench: a mainframe with two modules and the second fixture model,
# and OSTRACAL against it for a Manufacturing user. In a real window when a display is available
# (closing the main dialog ends both); without one, unattended through the scripted display,
# which plays scripts/demo.script: it presses Adjustment, watches the fixture check's progress
# dialog, answers the warm-up warning of a machine just booted, steps through the first pages of
# the wizard, cancels it and closes the dialog.
# Arguments go to OSTRACAL (default: Manufacturing).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
scenario=sim/scenarios/manufacturing-two-modules.scenario
if [ "$#" -eq 0 ]; then
    set -- Manufacturing
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the virtual bench and OSTRACAL in a window; close the main dialog to end."
    exec "$bin/ostra-bench" run "$scenario" -- "$bin/ostracal" "$@"
fi

# What the run leaves (trace, bench configuration, module logs, bench transcript) stays in
# build/demo for inspection; each run starts it anew. The script is scripts/demo.script (a test
# plays it on this scenario, on a machine just booted and on one up for hours).
work=build/demo
rm -rf "$work"
mkdir -p "$work"

echo "No display: running OSTRACAL on the virtual bench unattended, through the scripted display."
status=0
OSTRA_DISPLAY=scripted OSTRA_UI_SCRIPT="$PWD/scripts/demo.script" OSTRA_UI_TRACE="$work/trace.jsonl" \
    "$bin/ostra-bench" run "$scenario" --keep "$work/bench" -- "$bin/ostracal" "$@" 2>"$work/bench.log" || status=$?
grep -v 'private directory kept' "$work/bench.log" >&2 || true

echo "What OSTRACAL showed:"
sed 's/^/  /' "$work/trace.jsonl" 2>/dev/null || echo "  (no trace)"
transcript="$work/bench/bench-transcript.txt"
if [ -f "$transcript" ]; then
    echo "What the bench exchanged with it (first 40 of $(wc -l < "$transcript") lines; all in $transcript):"
    head -n 40 "$transcript" | sed 's/^/  /'
else
    echo "  (no bench transcript)"
fi
echo "OSTRACAL ended with exit code $status."
exit "$status"
