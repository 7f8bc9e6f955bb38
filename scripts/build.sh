#!/usr/bin/env bash
# Configures and builds Quillan into build/ (build/quillan, build/quillan-run and the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j "$(nproc)"
