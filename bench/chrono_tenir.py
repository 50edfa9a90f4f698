#!/usr/bin/env python3
"""Holds Alt+Right down over a folder of photos under Xvfb and times the program from its own
timestamps (see chrono_pas.py): with decode ahead, and without it (ZELVANE_SANS_ANTICIPATION=1,
every step reading its file on the window's thread, as steps did before), runs alternated.

For each run: the keys the window received while the key was held and the longest gap between
two of them after the first repeat (the window answering or not), the time from the key's press
and from its release to the last picture swapped in and to its paint, the pictures swapped in,
and the caption at the end (the last photo's, or not).
The photos are the JPEG files given, in the folder order; the program starts on the first.

Usage: bench/chrono_tenir.py [--build DIR] [--tours N] [--tenir S]
                             [--capture FILE] PHOTO...
Needs: scripts/install-deps.sh chrono (Xvfb, openbox, xdotool, ImageMagick for the capture).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from chrono_pas import (arreter, attendre, ecrire_ini, lancer_x, lire_journal,
                        peint_apres_image)


def titre(env):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Zelvane, version",
                        "getwindowname"], env=env, capture_output=True, text=True)
    return r.stdout.strip().splitlines()[-1] if r.stdout.strip() else ""


def session(prog, photos, env, anticipation, tenir, journal, capture=None):
    env = dict(env, ZELVANE_CHRONO="1", QT_QPA_PLATFORM="xcb")
    env.pop("ZELVANE_SANS_ANTICIPATION", None)
    if not anticipation:
        env["ZELVANE_SANS_ANTICIPATION"] = "1"
    with open(journal, "w") as sortie:
        t0 = time.time()
        proc = subprocess.Popen([prog], env=env, stdout=subprocess.DEVNULL, stderr=sortie)
    try:
        if not attendre(lambda: peint_apres_image(lire_journal(journal), t0) is not None):
            raise RuntimeError("the first picture was never painted")
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                        "Zelvane, version", "windowactivate", "--sync"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(2.0)  # the neighbour decoded ahead meanwhile, as a user would find it
        appui = time.time()
        subprocess.run(["xdotool", "keydown", "alt+Right"], env=env, check=True)
        titres = set()
        while time.time() < appui + tenir:
            titres.add(titre(env))
            time.sleep(0.05)
        subprocess.run(["xdotool", "keyup", "alt+Right"], env=env, check=True)
        relache = time.time()
        dernier = os.path.basename(photos[-1])
        # Done when the last photo is swapped in and painted, and nothing came for a second.
        def fini():
            ev = lire_journal(journal)
            images = [t for n, t in ev if n == "image" and t >= appui]
            if not images or not titre(env).endswith(dernier + "]"):
                return False
            return peint_apres_image(ev, max(images)) is not None and \
                time.time() - max(t for _, t in ev) > 1.0
        if not attendre(fini, 300):
            raise RuntimeError("the last photo never came: " + titre(env))
        ev = lire_journal(journal)
        # Keys as received: a key held for after a swap is noted when it comes ("touche"), and
        # again when handed out ("rendue", then "touche"), which is left out.
        recues = [t for (n, t), (avant, _) in zip(ev, [("", 0)] + ev)
                  if n == "touche" and avant != "rendue"]
        touches = [t for t in recues if appui <= t <= relache + 0.2]
        # From the first repeat on (Alt, Right, then the keyboard's 500 ms delay).
        repetees = [t for t in touches if t >= appui + 0.6]
        ecarts = [(b - a, a - appui) for a, b in zip(repetees, repetees[1:])]
        image = max(t for n, t in ev if n == "image")
        peint = peint_apres_image(ev, image)
        if capture:
            subprocess.run(["import", "-window", "root", capture], env=env, check=True)
        return {
            "touches": len(touches),
            "ecart_max": max(ecarts)[0] if ecarts else float("nan"),
            "ecart_max_a": max(ecarts)[1] if ecarts else float("nan"),
            "images": sum(1 for n, t in ev if n == "image" and t >= appui),
            "image_apres_appui": image - appui,
            "image_apres_relache": image - relache,
            "peint_apres_relache": peint - relache,
            "titres_vus": len(titres),
            "fin": titre(env),
        }
    finally:
        arreter(proc)


def main():
    racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(racine, "build-release"))
    p.add_argument("--tours", type=int, default=3)
    p.add_argument("--tenir", type=float, default=3.0)
    p.add_argument("--capture")
    p.add_argument("photos", nargs="+")
    a = p.parse_args()
    travail = tempfile.mkdtemp(prefix="zelvane-tenir-")
    prog = os.path.join(travail, "zelvane")
    shutil.copy(os.path.join(a.build, "zelvane"), prog)
    xvfb = wm = None
    try:
        photos = []
        for chemin in sorted(a.photos):
            photos.append(os.path.join(travail, os.path.basename(chemin)))
            try:
                os.link(chemin, photos[-1])
            except OSError:
                shutil.copy(chemin, photos[-1])
        ecrire_ini(racine, travail, photos[0])
        # Auto-repeat as a desktop has it: 500 ms, then 30 keys a second.
        xvfb, wm, env = lancer_x("1920x1080x24", ("-ardelay", "500", "-arinterval", "33"))
        mesures = {True: [], False: []}
        for tour in range(a.tours):
            for anticipation in ((True, False) if tour % 2 == 0 else (False, True)):
                capture = None
                if a.capture:
                    base, ext = os.path.splitext(a.capture)
                    capture = "%s-%d-%s%s" % (base, tour, "avance" if anticipation else "attente",
                                              ext)
                m = session(prog, photos, env, anticipation, a.tenir,
                            os.path.join(travail, "journal.txt"), capture)
                mesures[anticipation].append(m)
                print(("decode ahead " if anticipation else "steps wait   ") +
                      " ".join("%s=%s" % (k, ("%.3f" % v) if isinstance(v, float) else v)
                               for k, v in m.items()), flush=True)
        for anticipation, nom in ((True, "decode ahead"), (False, "steps wait")):
            ms = mesures[anticipation]
            print("%-13s median: %d keys received, longest gap %.0f ms, last photo swapped in "
                  "%.0f ms after the press, %.0f ms and painted %.0f ms after the release, "
                  "%d swaps" % (
                      nom, statistics.median(m["touches"] for m in ms),
                      1000 * statistics.median(m["ecart_max"] for m in ms),
                      1000 * statistics.median(m["image_apres_appui"] for m in ms),
                      1000 * statistics.median(m["image_apres_relache"] for m in ms),
                      1000 * statistics.median(m["peint_apres_relache"] for m in ms),
                      statistics.median(m["images"] for m in ms)))
    finally:
        for proc in (wm, xvfb):
            if proc is not None:
                proc.terminate()
                proc.wait()
        shutil.rmtree(travail, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
