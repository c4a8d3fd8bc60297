#!/usr/bin/env bash
# Installs what is missing, builds Tarnview with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then builds the media engine
# with ThreadSanitizer and runs its tests again; last, builds the Debian package
# and checks it installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# Objects are shared between clones and build folders by their paths below here.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNVIEW_SANITIZE=ON
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure --timeout 300 -j "$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNVIEW_TSAN=ON
cmake --build build-tsan
ctest --test-dir build-tsan --output-on-failure --timeout 300 -j "$jobs"

scripts/package.sh
tests/shell/installed-package.sh build-package/tarnview_*.deb
