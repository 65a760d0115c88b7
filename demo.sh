#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the virtual bench: in real windows
# when a display is available, else unattended through the scripted display.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/bin/ostracal ] || [ ! -x build/bin/ostra-bench ]; then
    echo "The main program and the virtual bench are not built yet; the libraries built are in build/lib."
    exit 0
fi
exec ./scripts/run-demo.sh "$@"
