#!/usr/bin/env bash
# Builds the Debian package quillan_<version>_<architecture>.deb into build-deb/ (installing what it needs),
# from a build without tests, with the programs stripped.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --package
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLAN_BUILD_TESTS=OFF "$@"
cmake --build build-deb -j "$(nproc)"
(cd build-deb && cpack -G DEB)
ls -l build-deb/quillan_*.deb
