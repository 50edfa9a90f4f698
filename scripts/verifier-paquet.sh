#!/usr/bin/env bash
# Checks what the desktop receives: the desktop entry and the AppStream metadata validate, the
# Debian package builds with no lintian error, and the packaged program answers its command
# line. The package's Release build also compiles the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
debut=$SECONDS
scripts/install-deps.sh run paquet
desktop-file-validate resources/linux/org.zelvane.Zelvane.desktop
appstreamcli validate --no-net resources/linux/org.zelvane.Zelvane.metainfo.xml
paquet=$(scripts/paquet.sh --bench | tail -n 1)
lintian --fail-on error "$paquet" || {
    echo "lintian: errors in $paquet" >&2
    exit 1
}

# The packaged program, unpacked aside: --version and a wrong option.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$paquet" "$tmp"
version=$(QT_QPA_PLATFORM=offscreen "$tmp/usr/bin/zelvane" --version)
attendue="Zelvane $(dpkg-deb -f "$paquet" Version)"
[ "$version" = "$attendue" ] || { echo "--version printed: $version, not $attendue" >&2; exit 1; }
code=0
QT_QPA_PLATFORM=offscreen "$tmp/usr/bin/zelvane" --inconnue >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || { echo "an unknown option ended with $code, not 2" >&2; exit 1; }
grep -q "^cFicImage=/usr/share/zelvane/mire-1.jpg" "$tmp/usr/share/zelvane/Zelvane.INI"
# The decoding helpers are where the program looks for them, and start (their usage: status 2).
for helper in zelvane-decodeur zelvane-decodeur-raw; do
    code=0
    "$tmp/usr/lib/zelvane/$helper" >/dev/null 2>&1 || code=$?
    [ "$code" -eq 2 ] || { echo "the decoding helper $helper ended with $code, not 2" >&2; exit 1; }
done
echo "package checked in $((SECONDS - debut)) s: $paquet"
