#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (see fuzz/README.md) and starts each on
# a few generated inputs: they compile, link and run. Their corpora are replayed by ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
debut=$SECONDS
scripts/install-deps.sh fuzz
# Warnings are not errors here: the zero-warning gate is GCC's, and clang builds the vector
# kernels' portable code only (imaging/SimdCibles.h), which GCC never compiles on x86-64.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_FUZZ=ON \
    -DZELVANE_TESTS=OFF -DZELVANE_WERROR=OFF
cibles=(jpeg bmp image ini exif isole formats deflate)
cmake --build build-fuzz -j"$(nproc)" --target "${cibles[@]/#/fuzz_}"
for cible in "${cibles[@]}"; do
    build-fuzz/fuzz/fuzz_"$cible" -runs=200 -seed=1 -max_len=4096 2>&1 | tail -n 1
done
echo "fuzz targets built and started in $((SECONDS - debut)) s"
