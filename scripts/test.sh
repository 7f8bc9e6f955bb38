#!/usr/bin/env bash
# Builds Quillan with its tests (installing what it needs) and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh -DQUILLAN_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure
