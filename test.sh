#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test/ (warnings as errors) and runs every test (GUI tests
# headless); then builds the imaging tests in Release (-O2) in build-release/ and runs them there,
# where the compiler's optimiser meets the vector code. (The benchmarks are compiled with the
# package, by scripts/verifier-paquet.sh.)
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
scripts/verifier-format.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Line tables only (-g1) are what the sanitizers' stack traces need; lld links the many test
# programs in a third of the time.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZELVANE_SANITIZE=ON -DZELVANE_TESTS=ON \
    -DZELVANE_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)" --timeout 600)

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DZELVANE_TESTS=ON -DZELVANE_WERROR=ON
cmake --build build-release -j"$(nproc)" --target test_imaging
(cd build-release && ctest --output-on-failure -j"$(nproc)" --timeout 600 -R '^imaging\.' \
    --no-tests=error)

# The decode-ahead queue, the rows shared among threads, the JPEG reader's threads and the PNG
# writer's bands under ThreadSanitizer, in a build of their own without Qt (Debian's is not built
# for it).
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVANE_TESTS=OFF -DZELVANE_TSAN=ON \
    -DZELVANE_WERROR=ON
cmake --build build-tsan -j"$(nproc)" --target test_decodage_tsan
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/tsan/test_decodage_tsan
