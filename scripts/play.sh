#!/usr/bin/env bash
# Installs what is missing, builds Tarnview and plays the demo clip that the
# build generates. Only the player and the clip are built: the tests and
# benchmarks wait for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tarnview demo_clip
exec build/src/app/tarnview "$PWD/build/demo/Tarnview demo.avi"
