#!/usr/bin/env bash
# Builds Quillan with its tests (installing what it needs) and runs every test, headless.
# Arguments go to CMake (CI passes -DQUILLAN_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests
./scripts/build.sh -DQUILLAN_BUILD_TESTS=ON "$@"
ctest --test-dir build --output-on-failure
