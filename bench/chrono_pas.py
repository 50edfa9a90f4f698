#!/usr/bin/env python3
"""Steps through a folder of photos under Xvfb and times the program from its own timestamps.

The program, run with ZELVANE_CHRONO=1, writes "zelvane-chrono EVENT MICROSECONDS" lines on its
standard error (debut: start-up begins, touche: a key received, image: a picture swapped in,
peint: a paint of the view flushed). This script drives it with xdotool and reads:
  - a step (Alt+Right) from the key received to the first paint after the new picture, with
    decode ahead and without it (ZELVANE_SANS_ANTICIPATION=1), runs alternated;
  - start-up on the saved picture, from the launch to the first paint (the window) and to the
    first paint after the picture;
  - with --demarrage, start-up alone, phase by phase (the program's own start-up timestamps,
    and with a progressive --photo the first paint of its first approximation), beside the
    start-up of a bare Qt window (bench/fenetre_nue, built with the benchmarks): the floor any
    Qt Widgets program meets before its first paint;
each beside the time `djpeg` takes to decode the same file, measured in the same rounds: its
default PPM output into /dev/null, a bare decode (its BMP output would add a whole-picture buffer
to turn the rows over and triple the time). Medians, and ratios of medians.
ZELVANE_SANS_PREFAUTE=1 in the environment leaves fresh stores' page faults to their writer, for
a side-by-side run. --comparer VAR adds every session again with VAR=1 set (ZELVANE_UN_SEUL_DECODEUR,
say), alternated with the others in each round. --avant DIR adds the steps decoded ahead of the
program built in DIR (an earlier version, say), alternated likewise. --fichiers N puts N more
entries in the folder, named as JPEG files and sorted after the photos (empty: never stepped
onto), for the cost of a large folder.

Usage: bench/chrono_pas.py [--build DIR] [--tours N] [--pas N] [--pause S] [--photo FILE]
                          [--demarrage] [--comparer VAR] [--avant DIR] [--fichiers N]
Needs: scripts/install-deps.sh chrono (Xvfb, openbox, xdotool, djpeg, ImageMagick).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def lancer_x(ecran="1600x1200x24", options=()):
    # A display number nobody uses: Xvfb picks it and writes it on the descriptor given.
    lecture, ecriture = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ecriture), "-screen", "0", ecran,
                             "-nolisten", "tcp", *options], pass_fds=(ecriture,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(ecriture)
    with os.fdopen(lecture) as f:
        affichage = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=affichage)
    for _ in range(100):
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            break
        time.sleep(0.05)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return xvfb, wm, env


def ecrire_ini(racine, travail, photo):
    """The shipped configuration file in the work folder, beside the program copied there, with
    `photo` as the saved picture: start-up opens it, as a user's start-up does."""
    with open(os.path.join(racine, "Zelvane.INI"), "rb") as f:
        lignes = [b"cFicImage=" + photo.encode() if l.startswith(b"cFicImage=") else l
                  for l in f.read().split(b"\n")]
    with open(os.path.join(travail, "Zelvane.INI"), "wb") as f:
        f.write(b"\n".join(lignes))


def arreter(proc):
    proc.send_signal(signal.SIGKILL)
    proc.wait()


def lire_journal(chemin):
    evenements = []
    with open(chemin, errors="replace") as f:
        for ligne in f:
            morceaux = ligne.split()
            if len(morceaux) == 3 and morceaux[0] == "zelvane-chrono":
                evenements.append((morceaux[1], int(morceaux[2]) / 1e6))
    return evenements


def attendre(predicat, delai=60.0):
    fin = time.time() + delai
    while time.time() < fin:
        if predicat():
            return True
        time.sleep(0.01)
    return False


def peint_apres_image(evenements, depuis):
    """Time of the first paint after the first picture swapped in after `depuis`."""
    image = None
    for nom, t in evenements:
        if t < depuis:
            continue
        if nom == "image" and image is None:
            image = t
        elif nom == "peint" and image is not None:
            return t
    return None


def peint_apres(evenements, nom_evenement, depuis):
    """Time of the first paint after the first `nom_evenement` after `depuis`."""
    vu = False
    for nom, t in evenements:
        if t < depuis:
            continue
        if nom == nom_evenement:
            vu = True
        elif nom == "peint" and vu:
            return t
    return None


# Start-up's own timestamps, in the order they come: the process's main, Qt's application, the
# icon and translator, the window built (its widgets and the decode-ahead worker), start-up's
# steps, show, then the view's first paint, the approximation's and the picture's.
PHASES = ["main", "qapplication", "preparee", "debut", "construite", "creee", "montree"]


def lancer(prog, env, anticipation, journal):
    """Starts the program with its timestamps on, on X; returns (launch time, process)."""
    env = dict(env, ZELVANE_CHRONO="1", QT_QPA_PLATFORM="xcb")
    env.pop("ZELVANE_SANS_ANTICIPATION", None)
    if not anticipation:
        env["ZELVANE_SANS_ANTICIPATION"] = "1"
    with open(journal, "w") as sortie:
        t0 = time.time()
        proc = subprocess.Popen([prog], env=env, stdout=subprocess.DEVNULL, stderr=sortie)
    return t0, proc


def session_demarrage(prog, env, journal):
    """Starts the program on its saved picture and returns, in seconds from the launch, the first
    time of each start-up timestamp, "fenetre" (the first paint), "approximation" (the first
    paint after a progressive picture's approximation, when there is one) and "image" (the first
    paint after the final picture)."""
    t0, proc = lancer(prog, env, True, journal)
    try:
        if not attendre(lambda: peint_apres_image(lire_journal(journal), t0) is not None):
            raise RuntimeError("the picture was never painted")
        ev = lire_journal(journal)
        temps = {}
        for nom, t in ev:
            temps.setdefault(nom, t - t0)
        resultat = {n: temps[n] for n in PHASES if n in temps}
        resultat["fenetre"] = temps["peint"]
        approximation = peint_apres(ev, "approximation", t0)
        if approximation is not None:
            resultat["approximation"] = approximation - t0
        resultat["image"] = peint_apres_image(ev, t0) - t0
        return resultat
    finally:
        arreter(proc)


def fenetre_nue(prog, env, journal):
    """Launch to first paint of bench/fenetre_nue (a bare Qt window), in seconds."""
    t0, proc = lancer(prog, env, True, journal)
    try:
        if not attendre(lambda: any(n == "peint" for n, _ in lire_journal(journal))):
            raise RuntimeError("the bare window was never painted")
        return min(t for n, t in lire_journal(journal) if n == "peint") - t0
    finally:
        arreter(proc)


def mesurer_demarrage(prog, nue, photo, env, tours, journal, comparer=None):
    """Start-up alone, alternated with a bare Qt window's and djpeg of the same file (and with
    the program run with `comparer`=1, when given): each phase's median, against djpeg and
    against Qt's own start."""
    variantes = [None, comparer] if comparer else [None]
    mesures = {v: {} for v in variantes}
    decodes = []
    nues = []
    for tour in range(tours):
        ordre = variantes + ["nue", "djpeg"]
        k = tour % len(ordre)
        for quoi in ordre[k:] + ordre[:k]:
            if quoi == "nue":
                if nue is not None:
                    nues.append(fenetre_nue(nue, env, journal))
            elif quoi == "djpeg":
                decodes.append(djpeg(photo))
            else:
                e = dict(env, **{quoi: "1"}) if quoi else env
                for nom, t in session_demarrage(prog, e, journal).items():
                    mesures[quoi].setdefault(nom, []).append(t)
    d = statistics.median(decodes)
    print("djpeg, median of %d: %.1f ms" % (len(decodes), d * 1000))
    q = statistics.median(nues) if nues else None
    if q is not None:
        print("bare Qt window (launch to first paint), median of %d: %.1f ms = %.3f x djpeg" %
              (len(nues), q * 1000, q / d))
    for v in variantes:
        if v:
            print("with %s=1:" % v)
        for nom in PHASES + ["fenetre", "approximation", "image"]:
            if nom in mesures[v]:
                m = statistics.median(mesures[v][nom])
                print("start-up %-13s %7.1f ms = %.3f x djpeg (median of %d)" %
                      (nom, m * 1000, m / d, len(mesures[v][nom])))
        if q is not None:
            f = statistics.median(mesures[v]["fenetre"])
            i = statistics.median(mesures[v]["image"])
            print("window / bare Qt window: %.3f" % (f / q))
            print("picture / (bare Qt window + djpeg): %.3f" % (i / (q + d)))


def djpeg(photo):
    debut = time.perf_counter()
    subprocess.run(["djpeg", "-outfile", "/dev/null", photo], check=True)
    return time.perf_counter() - debut


def session(prog, photos, env, anticipation, pas, journal, pause=1.5):
    """Starts the program on photos[0], times start-up and `pas` steps, `pause` seconds apart.
    Returns (window, picture, [steps]) in seconds."""
    t0, proc = lancer(prog, env, anticipation, journal)
    try:
        if not attendre(lambda: peint_apres_image(lire_journal(journal), t0) is not None):
            raise RuntimeError("the first picture was never painted")
        ev = lire_journal(journal)
        fenetre = min(t for n, t in ev if n == "peint") - t0
        image = peint_apres_image(ev, t0) - t0
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Zelvane",
                        "windowactivate", "--sync"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        etapes = []
        for _ in range(pas):
            time.sleep(pause)  # the neighbours decoded ahead meanwhile
            avant = time.time()
            subprocess.run(["xdotool", "key", "alt+Right"], env=env, check=True)
            if not attendre(lambda: peint_apres_image(lire_journal(journal), avant) is not None):
                with open(journal, errors="replace") as f:
                    sys.stderr.write(f.read()[-2000:])
                raise RuntimeError("a step was never painted")
            ev = lire_journal(journal)
            peint = peint_apres_image(ev, avant)
            image_t = next(t for n, t in ev if n == "image" and t >= avant)
            touche = max(t for n, t in ev if n == "touche" and avant <= t <= image_t)
            etapes.append(peint - touche)
        return fenetre, image, etapes
    finally:
        arreter(proc)


def main():
    racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(racine, "build-release"))
    p.add_argument("--tours", type=int, default=5)
    p.add_argument("--pas", type=int, default=4)
    p.add_argument("--pause", type=float, default=1.5,
                   help="seconds between steps (default 1.5: the neighbours are decoded ahead "
                        "meanwhile; a virtual machine that hands memory left free for about two "
                        "seconds back to its host makes every fresh store cost its host's page "
                        "faults after a longer pause)")
    p.add_argument("--photo", help="a JPEG to copy into the folder (default: a 24 MP one made "
                                   "with ImageMagick)")
    p.add_argument("--comparer", metavar="VAR",
                   help="also run every session with VAR=1 in the environment, alternated")
    p.add_argument("--avant", metavar="DIR",
                   help="also time the steps decoded ahead of the program built in DIR")
    p.add_argument("--fichiers", type=int, default=0,
                   help="more entries in the folder, after the photos (default 0)")
    p.add_argument("--demarrage", action="store_true",
                   help="start-up only, phase by phase: the window, a progressive picture's "
                        "first approximation, the picture")
    a = p.parse_args()
    travail = tempfile.mkdtemp(prefix="zelvane-chrono-")
    # The program and its configuration file side by side in the work folder: start-up opens
    # the saved picture, the first photo, as a user's start-up does.
    prog = os.path.join(travail, "zelvane")
    shutil.copy(os.path.join(a.build, "zelvane"), prog)
    xvfb = wm = None
    try:
        modele = os.path.join(travail, "modele.jpg")
        if a.photo:
            shutil.copy(a.photo, modele)
        else:
            # Photo-like content: smooth areas and detail, 6000 x 4000, quality 92.
            subprocess.run(["convert", "-size", "1500x1000", "-seed", "7", "plasma:fractal",
                            "-resize", "6000x4000!", "-attenuate", "0.3", "+noise", "Gaussian",
                            "-quality", "92", modele], check=True)
        photos = []
        for i in range(a.pas + 2):
            photos.append(os.path.join(travail, "photo-%02d.jpg" % i))
            shutil.copy(modele, photos[-1])
        for i in range(a.fichiers):
            open(os.path.join(travail, "zz-%05d.jpg" % i), "wb").close()
        ecrire_ini(racine, travail, photos[0])
        progs = {None: prog}
        if a.avant:
            # Beside its own copy of the configuration file, which names the same photo.
            os.mkdir(os.path.join(travail, "avant"))
            progs["avant"] = os.path.join(travail, "avant", "zelvane")
            shutil.copy(os.path.join(a.avant, "zelvane"), progs["avant"])
            ecrire_ini(racine, os.path.join(travail, "avant"), photos[0])
        xvfb, wm, env = lancer_x()
        if a.demarrage:
            nue = os.path.join(a.build, "bench", "fenetre_nue")
            mesurer_demarrage(prog, nue if os.path.exists(nue) else None, photos[0], env, a.tours,
                              os.path.join(travail, "journal.txt"), a.comparer)
            return 0
        # (decoded ahead, variable set, build), each with its timings.
        variantes = [(anticipation, variable, None) for anticipation in (True, False)
                     for variable in ((None, a.comparer) if a.comparer else (None,))]
        if a.avant:
            variantes.append((True, None, "avant"))
        mesures = {v: ([], [], []) for v in variantes}
        decodes = []
        for tour in range(a.tours):
            for v in (variantes if tour % 2 == 0 else variantes[::-1]):
                anticipation, variable, build = v
                decodes.append(djpeg(photos[1]))
                f, i, e = session(progs[build], photos,
                                  dict(env, **({variable: "1"} if variable else {})),
                                  anticipation, a.pas, os.path.join(travail, "journal.txt"),
                                  a.pause)
                mesures[v][0].append(f)
                mesures[v][1].append(i)
                mesures[v][2].extend(e)
        d = statistics.median(decodes)
        print("djpeg, median of %d: %.1f ms" % (len(decodes), d * 1000))
        if a.fichiers:
            print("folder of %d entries" % (len(photos) + a.fichiers))
        for v in variantes:
            anticipation, variable, build = v
            nom = "decoded ahead" if anticipation else "not decoded ahead"
            if variable:
                nom += ", " + variable
            if build:
                nom += ", " + build
            f, i, e = (statistics.median(x) for x in mesures[v])
            print("%-18s step key->paint %.1f ms = %.3f x djpeg (%d steps)" %
                  (nom, e * 1000, e / d, len(mesures[v][2])))
            print("%-18s start-up: window %.1f ms, picture %.1f ms (%.3f x djpeg)" %
                  (nom, f * 1000, i * 1000, i / d))
    finally:
        for proc in (wm, xvfb):
            if proc is not None:
                proc.terminate()
                proc.wait()
        shutil.rmtree(travail, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
