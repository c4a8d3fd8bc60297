#!/usr/bin/env bash
# Installs what is missing, builds Tarnview and plays the demo clip that the
# build generates.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
exec build/src/app/tarnview "$PWD/build/demo/Tarnview demo.avi"
