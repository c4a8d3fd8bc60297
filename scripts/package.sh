#!/usr/bin/env bash
# Builds the program without sanitizers into build-package/ and makes the
# Debian package there with CPack: build-package/tarnview_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true

# Only what the package holds is built: the tests and benchmarks stay out.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build build-package --target tarnview man_page
rm -f build-package/tarnview_*.deb
(cd build-package && cpack)
