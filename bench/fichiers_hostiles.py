#!/usr/bin/env python3
"""Makes one file of each hostile kind and measures what opening it costs, and saving from it:
the peak resident memory and the wall time of bench/lire_fichier (the program's own reading, the
reader chosen by content, the reduced copies made), under /usr/bin/time, in a Release build.
With --programme, the program itself is measured too, started offscreen on the file and stopped
after a few seconds (its peak then includes the window).

The kinds: a tiny baseline JPEG whose frame header claims a huge picture (and one at the size
the one-bit-per-block rule used to exempt); PNG and WebP with an Exif block whose directories all
point at the same megabyte; a TIFF with 250 private tags of 10 MB over the same bytes; a HEIC
grid claiming 20000 x 20000 from one 64 x 64 tile; a PNG with 10 MB of compressed data after its
last row; and cut files (PNG, interlaced PNG, WebP, TIFF) that show what they hold.

Usage: bench/fichiers_hostiles.py [--build DIR] [--programme] [--garder DIR]
Needs: scripts/install-deps.sh test (time, ImageMagick, cwebp/webpmux, heif-enc, cjpeg).
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def outil(dossier, *commande):
    subprocess.run(commande, cwd=dossier, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def lire(chemin):
    with open(chemin, "rb") as f:
        return f.read()


def ecrire(chemin, octets):
    with open(chemin, "wb") as f:
        f.write(octets)


# ---- JPEG ---------------------------------------------------------------------------------------

def jpeg_geant(dossier, nom, cote):
    """A 32 x 32 noisy picture at quality 75, standard tables, its frame header made `cote`."""
    outil(dossier, "convert", "-size", "32x32", "xc:gray", "+noise", "Random", "-depth", "8",
          "petit.ppm")
    octets = bytearray(subprocess.run(["cjpeg", "-quality", "75", os.path.join(dossier,
                                       "petit.ppm")], check=True, capture_output=True).stdout)
    sof = octets.find(b"\xff\xc0")
    octets[sof + 5:sof + 9] = struct.pack(">HH", cote, cote)
    ecrire(os.path.join(dossier, nom), octets)


# ---- Exif bombs ---------------------------------------------------------------------------------

def exif_bombe(taille=1_000_000, repertoires=5, entrees=250):
    """IFD0 (orientation 6 among its entries), IFD1, the Exif, GPS and interoperability
    directories, each of `entrees` UNDEFINED entries all pointing at the same data."""
    taille_ifd = 2 + 12 * entrees + 4
    debut_donnees = 8 + repertoires * taille_ifd
    n = taille - debut_donnees
    ifd = [8 + i * taille_ifd for i in range(repertoires)]
    corps = bytearray(b"II*\0" + struct.pack("<I", ifd[0]))
    for r in range(repertoires):
        e = []
        if r == 0:
            e += [(0x0112, 3, 1, 6), (0x8769, 4, 1, ifd[2]), (0x8825, 4, 1, ifd[3])]
        if r == 2:
            e += [(0xA005, 4, 1, ifd[4])]
        while len(e) < entrees:
            e.append((0xC000 + len(e) + 16 * r, 7, n, debut_donnees))
        e.sort()
        corps += struct.pack("<H", entrees)
        for tag, genre, nombre, valeur in e:
            corps += struct.pack("<HHII", tag, genre, nombre, valeur)
        corps += struct.pack("<I", ifd[1] if r == 0 else 0)
    corps += bytes(n)
    return bytes(corps)


def chunk_png(genre, donnees):
    return (struct.pack(">I", len(donnees)) + genre + donnees +
            struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))


def png(largeur, hauteur, idat, avant=b"", entrelace=0):
    return (b"\x89PNG\r\n\x1a\n" +
            chunk_png(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, 2, 0, 0, entrelace)) +
            avant + chunk_png(b"IDAT", idat) + chunk_png(b"IEND", b""))


def rangs(largeur, hauteur):
    return b"".join(b"\0" + bytes((x * 7 + y * 3) & 0xFF for x in range(3 * largeur))
                    for y in range(hauteur))


def png_exif(dossier):
    ecrire(os.path.join(dossier, "exif.png"),
           png(64, 48, zlib.compress(rangs(64, 48)), chunk_png(b"eXIf", exif_bombe())))


def webp_exif(dossier):
    ecrire(os.path.join(dossier, "exif.bin"), exif_bombe())
    outil(dossier, "convert", "-size", "64x48", "gradient:", "w.png")
    outil(dossier, "cwebp", "-lossless", "w.png", "-o", "w.webp")
    outil(dossier, "webpmux", "-set", "exif", "exif.bin", "w.webp", "-o", "exif.webp")


# ---- TIFF with many large private tags ----------------------------------------------------------

def tiff_etiquettes(dossier, etiquettes=250, taille=10_000_000):
    largeur, hauteur = 64, 48
    pixels = bytes((i * 13) & 0xFF for i in range(3 * largeur * hauteur))
    entrees = [(256, 3, 1, largeur), (257, 3, 1, hauteur), (258, 3, 1, 8), (259, 3, 1, 1),
               (262, 3, 1, 2), (273, 4, 1, 0), (277, 3, 1, 3), (278, 3, 1, hauteur),
               (279, 4, 1, len(pixels))]
    entrees += [(50000 + i, 7, taille, 0) for i in range(etiquettes)]
    ifd = 8
    donnees = ifd + 2 + 12 * len(entrees) + 4
    debut_pixels = donnees + taille
    corps = bytearray(b"II*\0" + struct.pack("<I", ifd) + struct.pack("<H", len(entrees)))
    for tag, genre, nombre, valeur in entrees:
        if tag == 273:
            valeur = debut_pixels
        elif tag >= 50000:
            valeur = donnees
        corps += struct.pack("<HHII", tag, genre, nombre, valeur)
    corps += struct.pack("<I", 0) + bytes(taille) + pixels
    ecrire(os.path.join(dossier, "etiquettes.tif"), corps)


# ---- HEIC grid ----------------------------------------------------------------------------------

def boites(octets, debut=0, fin=None):
    """The boxes of a level: (type, start of payload, end)."""
    fin = len(octets) if fin is None else fin
    while debut + 8 <= fin:
        taille, genre = struct.unpack(">I4s", octets[debut:debut + 8])
        yield genre, debut + 8, debut + taille
        debut += taille


def boite(genre, corps):
    return struct.pack(">I", 8 + len(corps)) + genre + corps


def boite_pleine(genre, version, drapeaux, corps):
    return boite(genre, struct.pack(">I", (version << 24) | drapeaux) + corps)


def premiere_etendue(source, iloc):
    """The bytes of the first extent of the first item an iloc box (its payload) places."""
    version = iloc[0]
    taille_decalage, taille_longueur = iloc[4] >> 4, iloc[4] & 0x0F
    taille_base, taille_index = iloc[5] >> 4, (iloc[5] & 0x0F if version in (1, 2) else 0)
    p = 6 + 2 + 2 + (2 if version in (1, 2) else 0) + 2

    def nombre(n):
        nonlocal p
        v = int.from_bytes(iloc[p:p + n], "big") if n else 0
        p += n
        return v

    base = nombre(taille_base)
    nombre(2)  # extent count
    nombre(taille_index)
    position = base + nombre(taille_decalage)
    return source[position:position + nombre(taille_longueur)]


def heic_grille(dossier, cote=20000, colonnes=1, lignes=1):
    """A grid item of `colonnes` x `lignes` references to one 64 x 64 HEVC tile, claiming
    `cote` x `cote`: the tile's coded data and its decoder configuration are taken from a file
    libheif's encoder wrote (its first item, the tile of its own one-cell grid)."""
    outil(dossier, "convert", "-size", "64x64", "gradient:", "tuile.png")
    outil(dossier, "heif-enc", "-q", "50", "tuile.png", "-o", "tuile.heic")
    source = lire(os.path.join(dossier, "tuile.heic"))
    hvcc = None
    for genre, d, f in boites(source):
        if genre == b"meta":
            for g2, d2, f2 in boites(source, d + 4, f):
                if g2 == b"iloc":
                    iloc = source[d2:f2]
                if g2 == b"iprp":
                    for g3, d3, f3 in boites(source, d2, f2):
                        if g3 == b"ipco":
                            for g4, d4, f4 in boites(source, d3, f3):
                                if g4 == b"hvcC" and hvcc is None:
                                    hvcc = source[d4 - 8:f4]
    donnees = premiere_etendue(source, iloc)
    tuiles = colonnes * lignes
    ftyp = boite(b"ftyp", b"heic" + bytes(4) + b"mif1heic")
    hdlr = boite_pleine(b"hdlr", 0, 0, bytes(4) + b"pict" + bytes(12) + b"\0")
    pitm = boite_pleine(b"pitm", 0, 0, struct.pack(">H", 1))
    infe = lambda ident, genre: boite_pleine(b"infe", 2, 0, struct.pack(">HH", ident, 0) +
                                             genre + b"\0")
    iinf = boite_pleine(b"iinf", 0, 0, struct.pack(">H", 2) + infe(1, b"grid") +
                        infe(2, b"hvc1"))
    dimg = boite(b"dimg", struct.pack(">HH", 1, tuiles) + struct.pack(">H", 2) * tuiles)
    iref = boite_pleine(b"iref", 0, 0, dimg)
    ispe = lambda l, h: boite_pleine(b"ispe", 0, 0, struct.pack(">II", l, h))
    ipco = boite(b"ipco", hvcc + ispe(64, 64) + ispe(cote, cote))
    ipma = boite_pleine(b"ipma", 0, 0, struct.pack(">I", 2) +
                        struct.pack(">HBB", 1, 1, 0x03) + struct.pack(">HBBB", 2, 2, 0x81, 0x02))
    iprp = boite(b"iprp", ipco + ipma)
    grille = bytes([0, 1, lignes - 1, colonnes - 1]) + struct.pack(">II", cote, cote)

    def assembler(debut_mdat):
        iloc = boite_pleine(b"iloc", 0, 0, bytes([0x44, 0x00]) + struct.pack(">H", 2) +
                            struct.pack(">HHHII", 1, 0, 1, debut_mdat, len(grille)) +
                            struct.pack(">HHHII", 2, 0, 1, debut_mdat + len(grille),
                                        len(donnees)))
        meta = boite_pleine(b"meta", 0, 0, hdlr + pitm + iloc + iinf + iref + iprp)
        return ftyp + meta

    tete = assembler(0)
    tete = assembler(len(tete) + 8)
    ecrire(os.path.join(dossier, "grille.heic"), tete + boite(b"mdat", grille + donnees))


# ---- PNG with data after its last row -----------------------------------------------------------

def png_suite(dossier, mega=10):
    """64 x 48 rows, then `mega` MB of deflate blocks of zeros in the same stream."""
    c = zlib.compressobj(9)
    flux = c.compress(rangs(64, 48)) + c.flush(zlib.Z_FULL_FLUSH)
    z = zlib.compressobj(9, zlib.DEFLATED, -15)  # raw deflate blocks, no header of their own
    bloc = z.compress(bytes(64 << 20)) + z.flush(zlib.Z_FULL_FLUSH)
    flux += bloc * (mega * (1 << 20) // len(bloc)) + zlib.compressobj().flush()
    ecrire(os.path.join(dossier, "suite.png"), png(64, 48, flux))


# ---- Cut files ----------------------------------------------------------------------------------

def tiff_en_tete(dossier, ppm, nom, rangs_par_bande=16):
    """The binary PPM as an uncompressed RGB TIFF whose directory comes first, as scanners and
    cameras write it (libtiff's tools write it last, so that a cut file has none)."""
    octets = lire(os.path.join(dossier, ppm))
    champs = octets.split(maxsplit=4)
    largeur, hauteur, pixels = int(champs[1]), int(champs[2]), champs[4]
    pas = 3 * largeur
    bandes = (hauteur + rangs_par_bande - 1) // rangs_par_bande
    entrees = 10
    tableaux = 8 + 2 + 12 * entrees + 4
    debut_pixels = tableaux + 8 * bandes + 6
    decalages = [debut_pixels + i * rangs_par_bande * pas for i in range(bandes)]
    longueurs = [min(rangs_par_bande, hauteur - i * rangs_par_bande) * pas for i in range(bandes)]
    corps = bytearray(b"II*\0" + struct.pack("<IH", 8, entrees))
    for tag, genre, nombre, valeur in [
            (256, 4, 1, largeur), (257, 4, 1, hauteur), (258, 3, 3, tableaux + 8 * bandes),
            (259, 3, 1, 1), (262, 3, 1, 2), (273, 4, bandes, tableaux), (277, 3, 1, 3),
            (278, 4, 1, rangs_par_bande), (279, 4, bandes, tableaux + 4 * bandes),
            (284, 3, 1, 1)]:
        corps += struct.pack("<HHII", tag, genre, nombre, valeur)
    corps += struct.pack("<I", 0)
    corps += struct.pack(f"<{bandes}I", *decalages) + struct.pack(f"<{bandes}I", *longueurs)
    corps += struct.pack("<HHH", 8, 8, 8) + pixels[:pas * hauteur]
    ecrire(os.path.join(dossier, nom), corps)


def coupes(dossier):
    outil(dossier, "convert", "-size", "3000x2000", "plasma:", "-depth", "8", "photo.ppm")
    outil(dossier, "convert", "photo.ppm", "photo.png")
    outil(dossier, "convert", "photo.ppm", "-interlace", "PNG", "entrelacee.png")
    outil(dossier, "cwebp", "-q", "85", "photo.png", "-o", "photo.webp")
    tiff_en_tete(dossier, "photo.ppm", "photo.tif")
    for nom in ("photo.png", "entrelacee.png", "photo.webp", "photo.tif"):
        octets = lire(os.path.join(dossier, nom))
        base, extension = os.path.splitext(nom)
        ecrire(os.path.join(dossier, base + "-coupee" + extension), octets[:len(octets) * 6 // 10])


def mesurer(commande, delai=None):
    if delai is not None:
        commande = ["timeout", str(delai)] + commande
    r = subprocess.run(["/usr/bin/time", "-f", "%M %e"] + commande, capture_output=True,
                       text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    pic, duree = r.stderr.strip().splitlines()[-1].split()
    return int(pic) // 1024, float(duree), r.stdout.strip().replace("\n", " | ")


def main():
    racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parametres = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parametres.add_argument("--build", default=os.path.join(racine, "build-release"))
    parametres.add_argument("--programme", action="store_true")
    parametres.add_argument("--garder", help="make the files in this folder and keep them")
    args = parametres.parse_args()
    outil_lecture = os.path.join(args.build, "bench", "lire_fichier")
    if not os.access(outil_lecture, os.X_OK):
        sys.exit(f"{outil_lecture} is missing: configure with -DZELVANE_BENCH=ON and build "
                 "the lire_fichier target")
    dossier = args.garder or tempfile.mkdtemp(prefix="zelvane-hostiles-")
    os.makedirs(dossier, exist_ok=True)
    try:
        jpeg_geant(dossier, "geant.jpg", 22360)
        jpeg_geant(dossier, "limite.jpg", 10000)
        png_exif(dossier)
        webp_exif(dossier)
        tiff_etiquettes(dossier)
        heic_grille(dossier)
        png_suite(dossier)
        coupes(dossier)
        fichiers = ["geant.jpg", "limite.jpg", "exif.png", "exif.webp", "etiquettes.tif",
                    "grille.heic", "suite.png", "photo-coupee.png", "entrelacee-coupee.png",
                    "photo-coupee.webp", "photo-coupee.tif"]
        print(f"{'file':24} {'bytes':>10} {'open MB':>8} {'s':>6} {'save MB':>8} {'s':>6}  "
              "result")
        for nom in fichiers:
            chemin = os.path.join(dossier, nom)
            pic, duree, issue = mesurer([outil_lecture, chemin])
            picE, dureeE, _ = mesurer([outil_lecture, "--enregistrer", chemin])
            print(f"{nom:24} {os.path.getsize(chemin):>10} {pic:>8} {duree:>6.2f} {picE:>8} "
                  f"{dureeE:>6.2f}  {issue}")
            if args.programme:
                pic, duree, _ = mesurer([os.path.join(args.build, "zelvane"), chemin], 8)
                print(f"{'  (program, 8 s)':24} {'':>10} {pic:>8}")
    finally:
        if not args.garder:
            shutil.rmtree(dossier)


if __name__ == "__main__":
    main()
