#!/usr/bin/env bash
# Builds Quillan (installing what it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh -DQUILLAN_BUILD_TESTS=OFF
exec ./build/quillan "$@"
