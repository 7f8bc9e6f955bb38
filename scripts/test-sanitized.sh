#!/usr/bin/env bash
# Builds Quillan and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs every test there, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLAN_BUILD_TESTS=ON -DQUILLAN_SANITIZE=ON
cmake --build build-sanitize -j "$(nproc)"
# Qt WebEngine's own allocator leaves leak and new/delete reports that are none of ours.
export ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build-sanitize --output-on-failure
