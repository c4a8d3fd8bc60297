#!/usr/bin/env bash
# Installs what is missing, builds Tarnview with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then runs the devices' and
# the media control's thread tests under ThreadSanitizer; last, checks the
# Debian package installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# Most tests wait on a display, a clock or a child process rather than
# compute: twice as many as there are cores keep the machine busy.
test_jobs=$((jobs * 2))
# The thread tests wait still more (playing in real time, servers that stall)
# and have the machine to themselves: half its time sat idle at twice. Each
# takes ThreadSanitizer's memory, hence at most 16.
thread_test_jobs=$((jobs * 4 < 16 ? jobs * 4 : 16))
# Objects are shared between clones and build folders by their paths below here.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# Each configuration is built once, a target's files compiled together
# (unity builds): most of the time goes on the same Qt, FFmpeg and test
# headers, which are then read once a batch instead of once a file. Batches
# of 24 read them a third as often as CMake's 8 and still keep two cores busy.
configure() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
          -DCMAKE_UNITY_BUILD_BATCH_SIZE=24 "${@:2}"
}

configure build-asan -DTARNVIEW_SANITIZE=ON
cmake --build build-asan

# The ThreadSanitizer build and the package are built while the tests run, at
# the lowest priority: they take the time the waiting tests leave idle.
configure build-tsan -DTARNVIEW_TSAN=ON
background_log=$PWD/build-tsan/background-build.log
setsid nice -n 19 bash -c 'cmake --build build-tsan && scripts/package.sh' >"$background_log" 2>&1 &
background=$!
# A failed test ends the run: the builds in their own session end with it.
trap 'kill -- -"$background" 2>/dev/null || true' EXIT

ctest --test-dir build-asan --output-on-failure --timeout 300 -j "$test_jobs"

wait "$background" || {
    cat "$background_log"
    echo "FAIL: the ThreadSanitizer or package build failed (above)" >&2
    exit 1
}
trap - EXIT
ctest --test-dir build-tsan --output-on-failure --timeout 300 -j "$thread_test_jobs"
tests/shell/installed-package.sh build-package/tarnview_*.deb
