#!/usr/bin/env bash
# Gathers the seed inputs of the six fuzz targets into DEST/<target>/ (default
# build-fuzz/graines): the project's test pictures and configuration file, small JPEG variants
# made with cjpeg (progressive, arithmetic, greyscale, sampling, restarts), and the minimised
# corpus already kept in tests/data/fuzz/.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
dest="${1:-$racine/build-fuzz/graines}"
donnees="$racine/tests/data"
mkdir -p "$dest"/{jpeg,bmp,image,ini,exif,formats,isole}
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT

# JPEG: the test files, and a small picture re-encoded every way cjpeg knows.
cp "$donnees"/jpeg/*.jpg "$dest/jpeg/"
djpeg -scale 1/8 -ppm "$donnees/jpeg/testorig.jpg" > "$travail/petit.ppm"
djpeg -scale 1/8 -grayscale -pnm "$donnees/jpeg/testorig.jpg" > "$travail/petit.pgm"
n=0
while read -r options; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    cjpeg $options "$travail/petit.ppm" > "$dest/jpeg/cjpeg-$n.jpg" 2>/dev/null
done <<'VARIANTES'
-quality 75
-quality 5 -sample 1x1
-progressive
-progressive -arithmetic
-arithmetic -sample 2x2
-restart 1 -sample 2x1
-optimize -dct float
-progressive -sample 1x1 -restart 2
VARIANTES
cjpeg -quality 50 "$travail/petit.pgm" > "$dest/jpeg/cjpeg-gris.jpg"
cjpeg -progressive "$travail/petit.pgm" > "$dest/jpeg/cjpeg-gris-prog.jpg"
# Large enough (1.6 MP, under the targets' 2 MP cap) to be shared between two decoders, 4:2:2
# with restarts: the second decoder's skip, and its rows, are searched too.
convert -size 200x125 gradient:red-blue -resize 1601x1001! "$travail/grand.ppm"
cjpeg -quality 30 -sample 2x1 -restart 2 "$travail/grand.ppm" > "$dest/jpeg/deux-decodeurs.jpg"

# Bitmaps: the whole suite (good, questionable, bad).
find "$donnees/bmpsuite" -name '*.bmp' -size -20k -exec cp {} "$dest/bmp/" \;

# The reader by extension: the first byte picks the name (0: photo.jpg, 3: photo.bmp, ...).
for f in "$dest"/jpeg/cjpeg-1.jpg "$dest"/jpeg/testorig-prog.jpg; do
    for i in 0 1 2 6 8; do
        { printf "\\x$(printf %02x $i)"; cat "$f"; } > "$dest/image/$i-$(basename "$f")"
    done
done
for f in "$donnees"/bmpsuite/g/pal8.bmp "$donnees"/bmpsuite/g/rgb24.bmp; do
    for i in 3 4 5 7 9 10 11 12; do
        { printf "\\x$(printf %02x $i)"; cat "$f"; } > "$dest/image/$i-$(basename "$f")"
    done
done

# The readers by content: small PNG, TIFF and WebP variants made by convert, tiffcp and cwebp,
# under names that say nothing (5: "photo") or lie (3: "photo.jpg"), and as they are named (0 png,
# 1 tif, 2 webp).
convert -size 12x9 gradient:red-blue -depth 8 "$travail/petit.png"
convert "$travail/petit.png" -depth 16 "$travail/p16.png"
convert "$travail/petit.png" -type Palette "$travail/pal.png"
convert "$travail/petit.png" -alpha set -channel A -evaluate set 50% "$travail/alpha.png"
convert "$travail/petit.png" -colorspace Gray -interlace PNG "$travail/gris.png"
convert "$travail/petit.png" -depth 8 -type TrueColor -compress None "$travail/brut.tif"
convert "$travail/petit.png" -depth 16 -compress LZW "$travail/lzw16.tif"
convert "$travail/petit.png" -compress Zip "$travail/zip.tif"
tiffcp -c jpeg -r 16 "$travail/brut.tif" "$travail/jpeg.tif"
tiffcp -c lzw -t -w 16 -l 16 "$travail/brut.tif" "$travail/tuiles.tif"
cwebp -quiet -q 50 "$travail/petit.png" -o "$travail/perte.webp"
cwebp -quiet -lossless "$travail/petit.png" -o "$travail/sans.webp"
cwebp -quiet -q 50 "$travail/alpha.png" -o "$travail/alpha.webp"
for f in "$travail"/{petit,p16,pal,alpha,gris}.png "$travail"/*.tif "$travail"/*.webp; do
    case "$f" in *.png) i=0 ;; *.tif) i=1 ;; *.webp) i=2 ;; esac
    for j in $i 3 5; do
        { printf "\\x$(printf %02x $j)"; cat "$f"; } > "$dest/formats/$j-$(basename "$f")"
    done
done

# Configuration files: the first byte chooses a failing step, absence and the value written.
ini() { # name, option byte, text
    { printf "\\x$(printf %02x "$2")"; printf '%b' "$3"; } > "$dest/ini/$1"
}
{ printf '\xe9'; cat "$racine/Zelvane.INI"; } > "$dest/ini/livre"
ini vide 8 ''
ini absent 24 ''
ini panne-creer 0 '[GENERAL]\r\ncFicImage=/a.jpg\r\nnNbFoc=2\r\n[SPECIFICATIONS]\r\nnSelect1=1\r\ncFoc1=24\r\nnAngle1=84\r\nnSelect2=1\r\ncFoc2=50\r\nnAngle2=46\r\n'
ini panne-ecrire 3 '[general]\nNNBFOC=0x2\n[specifications]\nNSELECT1=2\ncfoc1=\x27 24 \x27\nNANGLE1=$54\n'
ini windows-1252 40 '[GENERAL]\r\ncFicImage=C:\\Photos\\\xe9t\xe9\\IMG.JPG\r\nnDelaiAnim=80\r\n'
ini utf8-bom 72 '\xef\xbb\xbf[GENERAL]\ncFicImage=/photos/\xc3\xa9t\xc3\xa9/a.jpg\n'
ini guillemets 104 '[S]\r  c =  " a b "  \r[S]\rc=2\r[GENERAL]\rnNbFoc=1\r'
ini sans-section 200 'x=1\n=2\n[\n[]\n]=3\n'
cp "$racine"/tests/data/fuzz/ini/* "$dest/ini/" 2>/dev/null || true
# The decoding helper: the first byte picks HEIF (even) or raw (odd). heif-enc makes small
# HEIF files at two qualities; the kept corpus holds the DNG files the tests' writer makes.
for q in 20 80; do
    heif-enc -q $q "$dest/jpeg/cjpeg-1.jpg" -o "$travail/petit-$q.heic" > /dev/null
    { printf '\x00'; cat "$travail/petit-$q.heic"; } > "$dest/isole/heif-q$q"
done
for cible in jpeg bmp image exif formats isole; do
    cp "$racine"/tests/data/fuzz/$cible/* "$dest/$cible/" 2>/dev/null || true
done
for cible in jpeg bmp image ini exif formats isole; do
    echo "$cible: $(find "$dest/$cible" -type f | wc -l) seeds, $(du -sh "$dest/$cible" | cut -f1)"
done
