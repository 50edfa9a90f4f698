#!/usr/bin/env bash
# Builds the Debian package in build-paquet/ (a Release build with Debian's hardening flags,
# without the tests) and prints its path, last, on the standard output; everything else goes
# to the standard error.
# Usage: scripts/paquet.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run paquet >&2
dossier=build-paquet
# Debian's own compiler and linker flags, with every hardening option (fortified functions,
# stack protector, read-only relocations bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$dossier" -DCMAKE_BUILD_TYPE=Release -DZELVANE_TESTS=OFF >&2
cmake --build "$dossier" -j"$(nproc)" >&2
rm -f "$dossier"/zelvane_*.deb
(cd "$dossier" && cpack -G DEB >&2)
ls "$dossier"/zelvane_*.deb
