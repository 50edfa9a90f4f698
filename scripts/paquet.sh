#!/usr/bin/env bash
# Builds the Debian package in build-paquet/ (a Release build with Debian's hardening flags,
# without the tests) and prints its path, last, on the standard output; everything else goes
# to the standard error. With --bench the same build also compiles the benchmarks (warnings as
# errors), which the package does not hold.
# Usage: scripts/paquet.sh [--bench]
set -euo pipefail
cd "$(dirname "$0")/.."
options=(-DZELVANE_BENCH=OFF -DZELVANE_WERROR=OFF)
case "${1-}" in
    "") ;;
    --bench) options=(-DZELVANE_BENCH=ON -DZELVANE_WERROR=ON) ;;
    *) echo "usage: scripts/paquet.sh [--bench]" >&2; exit 2 ;;
esac
scripts/install-deps.sh run paquet >&2
dossier=build-paquet
# Debian's own compiler and linker flags, with every hardening option (fortified functions,
# stack protector, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$dossier" -DCMAKE_BUILD_TYPE=Release -DZELVANE_TESTS=OFF "${options[@]}" >&2
cmake --build "$dossier" -j"$(nproc)" >&2
rm -f "$dossier"/zelvane_*.deb
(cd "$dossier" && cpack -G DEB >&2)
ls "$dossier"/zelvane_*.deb
