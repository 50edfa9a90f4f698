#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts the program on the shipped defaults.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZELVANE_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/zelvane
