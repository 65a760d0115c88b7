#!/usr/bin/env bash
# The main job on the virtual bench: the bench with its default scenario, and OSTRACAL against
# it. In a real window when a display is available (closing the main dialog ends both); without
# one, unattended through the scripted display, which waits for the main dialog and closes it.
# Arguments go to OSTRACAL (for example: Manufacturing).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the virtual bench and OSTRACAL in a window; close the main dialog to end."
    exec "$bin/ostra-bench" run -- "$bin/ostracal" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ostra-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/demo.script" <<'EOF'
# Wait for the main dialog, check it is the one expected, close it.
timeout 60
wait window 102
expect caption "OSTRACAL"
click 1
wait exit
expect exit 0
EOF

echo "No display: running OSTRACAL on the virtual bench unattended, through the scripted display."
status=0
OSTRA_DISPLAY=scripted OSTRA_UI_SCRIPT="$work/demo.script" OSTRA_UI_TRACE="$work/trace.jsonl" \
    "$bin/ostra-bench" run --keep "$work/bench" -- "$bin/ostracal" "$@" 2>"$work/bench.log" || status=$?
grep -v 'private directory kept' "$work/bench.log" >&2 || true

echo "What OSTRACAL showed:"
sed 's/^/  /' "$work/trace.jsonl" 2>/dev/null || echo "  (no trace)"
echo "What the bench exchanged with it:"
sed 's/^/  /' "$work/bench/bench-transcript.txt" 2>/dev/null || echo "  (no transcript)"
echo "OSTRACAL ended with exit code $status."
exit "$status"
