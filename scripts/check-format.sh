#!/usr/bin/env bash
# Fails on any C++ file of the tree that differs from the root .clang-format (clang-format 14, Debian 12's).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "every C++ file is formatted"
# The scripts that run in pages as whole files: their syntax, before any page meets them.
git ls-files -z -- '*.js' | xargs -0 -n 1 node --check
echo "every script file parses"
