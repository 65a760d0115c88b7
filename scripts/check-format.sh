#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the repository (tracked, or new and not ignored)
# differs from .clang-format.
# The formatter's output changes between versions, so the version is pinned (installed by
# scripts/install-deps.sh).
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the files that differ
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
    echo "check-format: $formatter is not installed (scripts/install-deps.sh installs it)." >&2
    exit 1
fi
mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.inc')
if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i "${sources[@]}"
    exit 0
fi
# One run over every file; each difference is reported as "file:line:col: error: ...".
mapfile -t differing < <("$formatter" --dry-run -Werror "${sources[@]}" 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#differing[@]} -ne 0 ]; then
    echo "These files differ from the code format (.clang-format):" >&2
    printf '  %s\n' "${differing[@]}" >&2
    echo "Fix them with: scripts/check-format.sh --fix   (or: $formatter -i FILE...)" >&2
    exit 1
fi
echo "Code format: ${#sources[@]} files match .clang-format."
