#!/usr/bin/env bash
# The main job on the virtual bench: a mainframe with two modules and the second fixture model,
# and OSTRACAL against it for a Manufacturing user. In a real window when a display is available
# (closing the main dialog ends both); without one, unattended through the scripted display,
# which presses Adjustment, watches the fixture check's progress dialog, steps through the first
# pages of the wizard, cancels it and closes the dialog.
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

# What the run leaves (script, trace, bench configuration, module logs, bench transcript) stays in
# build/demo for inspection; each run starts it anew.
work=build/demo
rm -rf "$work"
mkdir -p "$work"
cat > "$work/demo.script" <<'EOF'
# The main dialog with both modules; Adjustment checks the fixture behind the progress dialog,
# then opens the wizard on the module in slot 3.
timeout 60
wait window 102
expect caption "OSTRACAL"
expect count 1005 2
click 1002
wait window 129
wait window "Adjustment"
expect text 1007 "Slot 3-4 - OstraM230"
expect text 1008 "Serial #: B030117"
expect text 1006 "Adjustment - Module+MIC Instructions"
next
next
expect text 1006 "Adjustment - Certification C0/C1/C2/C3 Instructions"
cancel
wait box "Are you sure you want to cancel?"
answer Yes
click 1
wait exit
expect exit 0
EOF

echo "No display: running OSTRACAL on the virtual bench unattended, through the scripted display."
status=0
OSTRA_DISPLAY=scripted OSTRA_UI_SCRIPT="$work/demo.script" OSTRA_UI_TRACE="$work/trace.jsonl" \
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
