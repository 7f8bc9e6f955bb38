#!/usr/bin/env bash
# Fails on any C++ file of the tree that differs from the root .clang-format (clang-format 14, Debian 12's).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "every C++ file is formatted"
