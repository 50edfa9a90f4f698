#!/usr/bin/env python3
"""Every way of quitting ends the real program under a real window manager, within 3 s: the
door button answered "Oui" or "Non", Alt+F4, the window manager's close, SIGTERM; with a
picture and the tool window shown, and while a decoding helper runs. Afterwards no window of the
program, no process it started and no temporary file are left. The tool window alone refuses
the window manager's close.

Each case runs the program from a folder of its own: a link to the executable, the shipped
configuration file pointing at a small picture, and for the helper cases a decoding helper that
never answers (it notes its pid and sleeps).

Usage: tst_quitter.py --zelvane BUILD/zelvane --ini SOURCE/Zelvane.INI [CASE]...
"""
import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bureau import Bureau, attendre, arreter_sur_signal  # noqa: E402

# What the program has to end in, from the action that quits.
DELAI_FIN = 3.0
# Windows, boxes, helpers: how long the program may take to show them (a sanitizer build
# starts slowly on a busy machine).
DELAI_APPARITION = 60.0

HELPER = """#!/bin/sh
echo $$ > "$ZELVANE_ESSAI_DOSSIER/decodeur-$$.pid"
exec sleep 600
"""


def bmp(chemin, largeur, hauteur):
    """A 24-bit Windows bitmap of a gradient."""
    ligne = (largeur * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(hauteur):
        for x in range(largeur):
            pixels += bytes((x * 255 // largeur, y * 255 // hauteur, 128))
        pixels += bytes(ligne - largeur * 3)
    with open(chemin, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, largeur, hauteur, 1, 24, 0, len(pixels), 2835,
                            2835, 0, 0))
        f.write(pixels)


class Echec(Exception):
    pass


def verifier(condition, message):
    if not condition:
        raise Echec(message)


class Session:
    """The program started in a folder of its own on the desktop."""

    def __init__(self, bureau, dossier, zelvane, ini, image_enregistree, arguments=(),
                 helper=False, env=None):
        self.bureau = bureau
        self.dossier = dossier
        self.marque = "quitter-%d-%s" % (os.getpid(), os.path.basename(dossier))
        prog = os.path.join(dossier, "zelvane")
        try:
            os.link(zelvane, prog)
        except OSError:
            shutil.copy(zelvane, prog)
        if helper:
            for nom in ("zelvane-decodeur", "zelvane-decodeur-raw"):
                chemin = os.path.join(dossier, nom)
                with open(chemin, "w") as f:
                    f.write(HELPER)
                os.chmod(chemin, 0o755)
        with open(ini, "rb") as f:
            texte = f.read()
        texte = re.sub(rb"(?m)^cFicImage=[^\r\n]*", b"cFicImage=" + image_enregistree.encode(),
                       texte)
        self.ini = os.path.join(dossier, "Zelvane.INI")
        with open(self.ini, "wb") as f:
            f.write(texte)
        self.ini_avant = texte
        execution = os.path.join(dossier, "execution")
        os.mkdir(execution, 0o700)
        env_prog = dict(bureau.env, ZELVANE_ESSAI_DOSSIER=dossier, ZELVANE_ESSAI_MARQUE=self.marque,
                        XDG_CONFIG_HOME=os.path.join(dossier, "config"),
                        XDG_STATE_HOME=os.path.join(dossier, "etat"), XDG_RUNTIME_DIR=execution)
        # What the libraries under the program leave at exit is not this test's business.
        env_prog.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env_prog.update(env or {})
        self.journal = open(os.path.join(dossier, "journal.txt"), "w")
        self.proc = subprocess.Popen([prog, *arguments], cwd=dossier, env=env_prog,
                                     stdout=self.journal, stderr=subprocess.STDOUT)

    # -- the program's windows, as the X server has them --------------------------------------

    def fenetres(self):
        """The program's mapped windows: (id, name, width)."""
        sortie = self.bureau.x("xdotool", "search", "--all", "--onlyvisible", "--pid",
                               str(self.proc.pid), "--name", "") or ""
        fenetres = []
        for wid in sortie.split():
            nom = self.bureau.x("xdotool", "getwindowname", wid)
            geometrie = self.bureau.x("xdotool", "getwindowgeometry", "--shell", wid) or ""
            largeur = 0
            for ligne in geometrie.splitlines():
                if ligne.startswith("WIDTH="):
                    largeur = int(ligne[6:])
            if nom is not None:
                fenetres.append((wid, nom.rstrip("\n"), largeur))
        return fenetres

    def fenetre(self, predicat, quoi):
        trouvee = []

        def cherche():
            verifier(self.proc.poll() is None,
                     "the program ended (%s) while waiting for %s" % (self.proc.returncode, quoi))
            trouvee[:] = [f for f in self.fenetres() if predicat(f)]
            return bool(trouvee)
        verifier(attendre(cherche, DELAI_APPARITION), "no %s after %d s" % (quoi, DELAI_APPARITION))
        return trouvee[0][0]

    def principale(self):
        return self.fenetre(lambda f: f[1].startswith("Zelvane, version"), "main window")

    def outils(self):
        # The tool window: 49 pixels wide, without a caption.
        return self.fenetre(lambda f: f[1] == "" and f[2] == 49, "tool window")

    def boite(self, titre):
        return self.fenetre(lambda f: f[1] == titre, "box \"%s\"" % titre)

    def activer(self, wid):
        self.bureau.x("xdotool", "windowactivate", "--sync", wid)
        verifier(attendre(lambda: (self.bureau.x("xdotool", "getactivewindow") or "").strip() ==
                          wid, 10), "window %s never became active" % wid)

    def cliquer_porte(self, principale):
        """Clicks the door button: in the command bar along the window's bottom edge."""
        geometrie = self.bureau.x("xdotool", "getwindowgeometry", "--shell", principale) or ""
        hauteur = int(dict(l.split("=") for l in geometrie.split())["HEIGHT"])
        self.bureau.x("xdotool", "mousemove", "--window", principale, "772", str(hauteur - 20),
                      "click", "1")

    def touche(self, touche):
        self.bureau.x("xdotool", "key", touche)

    def fermer_par_wm(self, wid):
        verifier(self.bureau.x("wmctrl", "-i", "-c", wid) is not None, "wmctrl -c failed")

    # -- helpers, leftovers -------------------------------------------------------------------

    def helpers(self):
        return [f for f in os.listdir(self.dossier) if f.startswith("decodeur-")]

    def attendre_helper(self):
        verifier(attendre(lambda: self.helpers(), DELAI_APPARITION),
                 "no decoding helper started within %d s" % DELAI_APPARITION)

    def processus_restants(self):
        """The processes still carrying this session's mark in their environment."""
        restants = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    env = f.read().split(b"\0")
            except OSError:
                continue
            if ("ZELVANE_ESSAI_MARQUE=" + self.marque).encode() in env:
                restants.append(int(pid))
        return restants

    def temporaires(self):
        return [f for f in os.listdir(self.dossier) if f.startswith(".")]

    def fin_dans_les_temps(self, depuis):
        """Waits for the end; the time it took from `depuis`."""
        try:
            self.proc.wait(max(0.0, depuis + DELAI_FIN - time.monotonic()) + 0.05)
        except subprocess.TimeoutExpired:
            raise Echec("still running %.1f s after quitting" % DELAI_FIN)
        return time.monotonic() - depuis

    def quitter(self, action, code=0):
        """Runs `action`, which quits; checks the end within DELAI_FIN with `code` and that
        nothing is left behind. The time it took."""
        t0 = time.monotonic()
        action()
        duree = self.fin_dans_les_temps(t0)
        verifier(self.proc.returncode == code, "exit code %s" % self.proc.returncode)
        self.verifier_rien_ne_reste()
        return duree

    def verifier_rien_ne_reste(self):
        restants = self.processus_restants()
        verifier(not restants, "processes left behind: %s" % restants)
        fenetres = self.bureau.x("xdotool", "search", "--pid", str(self.proc.pid)) or ""
        verifier(not fenetres.split(), "windows left behind: %s" % fenetres.split())
        verifier(not self.temporaires(), "temporary files left: %s" % self.temporaires())

    def ini_apres(self):
        with open(self.ini, "rb") as f:
            return f.read()

    def fermer(self):
        """Whatever happened, nothing of the session runs on."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pid in self.processus_restants():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.journal.close()


# -- the cases ---------------------------------------------------------------------------------
# Each gets the context (desktop, program, configuration file) and a fresh folder; returns a line
# for the log.


def avec_image(c, dossier, argument, **options):
    """The program on a picture, its tool window shown. `argument`: the picture is named on the
    command line (the exit then asks to save it), else it is the saved one."""
    image = os.path.join(dossier, "photo.bmp")
    bmp(image, 320, 240)
    s = Session(c.bureau, dossier, c.zelvane, c.ini, "" if argument else image,
                [image] if argument else [], **options)
    s.image = image
    principale = s.principale()
    s.outils()
    return s, principale


def par_la_porte(s, principale, reponse):
    """The door button, then the answer to "Attention": the key that quits."""
    s.cliquer_porte(principale)
    s.activer(s.boite("Attention"))
    return lambda: s.touche(reponse)


def porte(c, dossier, oui):
    s, principale = avec_image(c, dossier, True)
    try:
        duree = s.quitter(par_la_porte(s, principale, "alt+o" if oui else "alt+n"))
        apres = s.ini_apres()
        if oui:
            verifier(("cFicImage=" + s.image).encode() in apres, "the picture was not saved")
        else:
            verifier(apres == s.ini_avant, "the configuration file changed")
        return "ended in %.2f s" % duree
    finally:
        s.fermer()


def cas_porte_oui(c, dossier):
    return porte(c, dossier, True)


def cas_porte_non(c, dossier):
    return porte(c, dossier, False)


def cas_alt_f4(c, dossier):
    s, principale = avec_image(c, dossier, False)
    try:
        s.activer(principale)
        duree = s.quitter(lambda: s.touche("alt+F4"))
        verifier(s.ini_apres() == s.ini_avant, "the configuration file changed")
        return "ended in %.2f s" % duree
    finally:
        s.fermer()


def cas_fermeture_wm(c, dossier):
    s, principale = avec_image(c, dossier, False)
    try:
        return "ended in %.2f s" % s.quitter(lambda: s.fermer_par_wm(principale))
    finally:
        s.fermer()


def cas_sigterm(c, dossier):
    # The named picture makes the exit ask to save: a signal asks nothing and saves nothing.
    s, _ = avec_image(c, dossier, True)
    try:
        duree = s.quitter(lambda: s.proc.send_signal(signal.SIGTERM), -signal.SIGTERM)
        verifier(s.ini_apres() == s.ini_avant, "the configuration file changed")
        return "ended in %.2f s" % duree
    finally:
        s.fermer()


def cas_outils_refuse_wm(c, dossier):
    s, principale = avec_image(c, dossier, False)
    try:
        outils = s.outils()
        s.fermer_par_wm(outils)
        time.sleep(1.0)
        verifier(s.proc.poll() is None, "the program ended")
        verifier(any(f[0] == outils for f in s.fenetres()), "the tool window went")
        duree = s.quitter(lambda: s.fermer_par_wm(principale))
        return "tool window stayed; the main window's close ended it in %.2f s" % duree
    finally:
        s.fermer()


def cas_voisin_en_helper(c, dossier):
    # The picture's neighbour in the folder is a HEIF photo (named .jpg: decode ahead looks at
    # JPEG and bitmap names), decoded ahead by a helper that never answers. Quitting does not
    # wait for it.
    with open(os.path.join(dossier, "suivante.jpg"), "wb") as f:
        f.write(b"\0\0\0\x18ftypheic\0\0\0\0mif1heic" + bytes(4096))
    s, principale = avec_image(c, dossier, True, helper=True)
    try:
        s.attendre_helper()
        duree = s.quitter(par_la_porte(s, principale, "alt+n"))
        return "ended in %.2f s, the helper stopped" % duree
    finally:
        s.fermer()


def image_en_helper(dossier):
    image = os.path.join(dossier, "photo.dng")
    with open(image, "wb") as f:
        f.write(b"II*\0" + bytes(4096))
    return image


def cas_demarrage_en_helper(c, dossier):
    # The start-up picture's decode never ends: the window is up without it, and its close ends
    # the program.
    s = Session(c.bureau, dossier, c.zelvane, c.ini, image_en_helper(dossier), helper=True)
    try:
        principale = s.principale()
        s.attendre_helper()
        duree = s.quitter(lambda: s.fermer_par_wm(principale))
        return "ended in %.2f s, the helper stopped" % duree
    finally:
        s.fermer()


def cas_sigterm_decodage_synchrone(c, dossier):
    # Without decode ahead, start-up reads its picture on the window's thread, which waits for
    # the helper: only the signal can end the program now.
    s = Session(c.bureau, dossier, c.zelvane, c.ini, image_en_helper(dossier), helper=True,
                env={"ZELVANE_SANS_ANTICIPATION": "1"})
    try:
        s.attendre_helper()
        duree = s.quitter(lambda: s.proc.send_signal(signal.SIGTERM), -signal.SIGTERM)
        return "ended in %.2f s, the helper stopped" % duree
    finally:
        s.fermer()


def cas_ligne_de_commande_sans_affichage(c, dossier):
    # Help, the version and a bad line answer without any display (over ssh, in scripts).
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    attendus = [(["--help"], 0, "Usage : zelvane [options] [fichier]"),
                (["-h"], 0, "Affiche cette aide."),
                (["--version"], 0, "Zelvane "),
                (["--plein-ecran"], 2, "Option inconnue : --plein-ecran"),
                (["a.jpg", "b.jpg"], 2, "Une seule image à la fois.")]
    for arguments, code, texte in attendus:
        r = subprocess.run([c.zelvane, *arguments], env=env, cwd=dossier, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30, text=True)
        verifier(r.returncode == code, "%s: exit code %s (%s)" % (arguments, r.returncode,
                                                                   r.stderr.strip()))
        verifier(texte in r.stdout + r.stderr, "%s: no \"%s\" in %r" % (arguments, texte,
                                                                         r.stdout + r.stderr))
    return "%d command lines answered" % len(attendus)


CAS = {nom[4:]: f for nom, f in sorted(globals().items()) if nom.startswith("cas_")}


class Contexte:
    pass


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--zelvane", required=True)
    p.add_argument("--ini", required=True)
    p.add_argument("--garder", action="store_true", help="keep the work folders")
    p.add_argument("cas", nargs="*", help="cases to run (all by default): " + ", ".join(CAS))
    a = p.parse_args()
    arreter_sur_signal()
    c = Contexte()
    c.zelvane = os.path.abspath(a.zelvane)
    c.ini = os.path.abspath(a.ini)
    travail = tempfile.mkdtemp(prefix="zelvane-quitter-")
    echecs = []
    try:
        with Bureau() as bureau:
            c.bureau = bureau
            for nom in a.cas or CAS:
                dossier = os.path.join(travail, nom)
                os.mkdir(dossier)
                try:
                    print("PASS   %s: %s" % (nom, CAS[nom](c, dossier)), flush=True)
                except Exception as e:  # noqa: BLE001 - every failure is reported, then the next
                    echecs.append(nom)
                    detail = str(e) if isinstance(e, Echec) else traceback.format_exc()
                    print("FAIL!  %s: %s" % (nom, detail), flush=True)
                    journal = os.path.join(dossier, "journal.txt")
                    if os.path.exists(journal):
                        with open(journal, errors="replace") as f:
                            print("       the program said:\n" + f.read(), flush=True)
    finally:
        if not a.garder:
            shutil.rmtree(travail, ignore_errors=True)
    print("%d passed, %d failed" % (len(a.cas or CAS) - len(echecs), len(echecs)))
    return 1 if echecs else 0


if __name__ == "__main__":
    sys.exit(main())
