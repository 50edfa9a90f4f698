#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from what .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' |
    xargs -0 clang-format --dry-run --Werror
echo "format: every C++ source follows .clang-format"
