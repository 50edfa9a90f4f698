#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
# Usage: scripts/install-deps.sh [run|test|bench|fuzz|shots|chrono|paquet]...
set -euo pipefail

paquets=(cmake g++ make pkg-config qt6-base-dev qt6-translations-l10n libjpeg62-turbo-dev
         libxcb1-dev libexiv2-dev libpng-dev fonts-dejavu-core)
# PNG, TIFF and WebP readers.
paquets+=(libtiff-dev libwebp-dev)
# HEIC and camera raw files, decoded by the helper process alone.
paquets+=(libheif-dev libraw-dev)
for role in "$@"; do
    case "$role" in
        run) paquets+=(libqt6svg6) ;;
        test) paquets+=(libqt6svg6 libgtest-dev libjpeg-turbo-progs xvfb xauth x11-utils
                       openbox xdotool wmctrl python3 clang-format libbenchmark-dev lld
                       webp libtiff-tools imagemagick libheif-examples libtiff-dev libtsan2
                       time) ;;
        bench) paquets+=(libbenchmark-dev libopencv-dev) ;;
        fuzz) paquets+=(clang libclang-rt-14-dev libjpeg-turbo-progs valgrind
                       imagemagick libtiff-tools webp libheif-examples) ;;
        shots) paquets+=(xvfb xauth imagemagick xdotool) ;;
        chrono) paquets+=(xvfb xauth xdotool openbox libjpeg-turbo-progs imagemagick python3) ;;
        # The package's build in scripts/verifier-paquet.sh also compiles the benchmarks.
        paquet) paquets+=(libqt6svg6 dpkg-dev file lintian desktop-file-utils appstream
                          libbenchmark-dev) ;;
        *) echo "unknown role: $role" >&2; exit 2 ;;
    esac
done

manquants=()
for p in "${paquets[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        manquants+=("$p")
    fi
done
[ ${#manquants[@]} -eq 0 ] && exit 0

echo "Installing: ${manquants[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${manquants[@]}"
