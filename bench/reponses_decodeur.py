#!/usr/bin/env python3
"""Opens a HEIF file whose decoding helper lies about its answer, and reports the program's peak
memory (its maximum resident set, from the kernel when it ends) and what became of the picture.

The helper is the tests' lying one (tests/faux/decodeur_menteur.cpp, built with the tests as
decodeur_menteur), put beside a copy of the program under the helper's name. The cases:
  geant      an answer that claims 4 GiB;
  coherente  a consistent 22000 x 22000 picture (1.45 GB, within the byte cap);
  tronquee   an 8000 x 6000 picture, then a child of the helper shrinks the answer to nothing a
             few milliseconds after the helper has ended;
  ecrivain   an 8000 x 6000 picture, a child of the helper keeping the answer mapped writable.
Each build given (--build, and --avant for an earlier one) runs every case, alternated, headless
(offscreen); the outcome is "shown" (the picture swapped in), "refused" (nothing shown once the
helper has ended and --attente seconds passed: the message box waits) or the signal that killed it.

Usage: bench/reponses_decodeur.py --menteur FILE [--build DIR] [--avant DIR] [--tours N]
                                  [--cas NAME...]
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

CAS = {
    "geant": ["geant"],
    "coherente": ["pixels", "22000", "22000"],
    "tronquee": ["tronque", "8000", "6000", "5", "{temoin}"],
    "ecrivain": ["ecrivain", "8000", "6000", "{temoin}"],
}


def preparer(racine, dossier, build, menteur, arguments, debut):
    """A copy of the program in `dossier`, its configuration reading every kind, and the lying
    helper under the helper's name, which touches `debut` as it starts."""
    os.makedirs(dossier, exist_ok=True)
    shutil.copy(os.path.join(build, "zelvane"), os.path.join(dossier, "zelvane"))
    with open(os.path.join(racine, "Zelvane.INI"), "rb") as f:
        texte = f.read()
    texte = texte.replace(b"nNbFoc=", b"nFormats=1\r\nnNbFoc=", 1)
    with open(os.path.join(dossier, "Zelvane.INI"), "wb") as f:
        f.write(texte)
    aide = os.path.join(dossier, "zelvane-decodeur")
    with open(aide, "w") as f:
        f.write("#!/bin/sh\ntouch '%s'\nexec '%s' \"$1\" %s\n" %
                (debut, menteur, " ".join("'%s'" % a for a in arguments)))
    os.chmod(aide, 0o755)


def enfants(pid):
    """The processes `pid` started that still run (the helper)."""
    resultat = []
    try:
        for tache in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, tache)) as f:
                resultat += f.read().split()
    except OSError:
        pass
    return resultat


def mesurer(racine, travail, build, menteur, cas, attente):
    """Runs the program once on a HEIF file with the lying helper of `cas`; returns (peak MB,
    outcome)."""
    dossier = os.path.join(travail, "prog")
    shutil.rmtree(dossier, ignore_errors=True)
    debut = os.path.join(travail, "debut")
    temoin = os.path.join(travail, "temoin")
    for f in (debut, temoin):
        if os.path.exists(f):
            os.remove(f)
    arguments = [a.format(temoin=temoin) for a in CAS[cas]]
    preparer(racine, dossier, build, menteur, arguments, debut)
    photo = os.path.join(travail, "photo.heic")
    with open(photo, "wb") as f:
        f.write(b"\0\0\0\x18ftypheic\0\0\0\0mif1heic" + b"\0" * 1000)
    journal = os.path.join(travail, "journal.txt")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ZELVANE_CHRONO="1")
    with open(journal, "w") as sortie:
        proc = subprocess.Popen([os.path.join(dossier, "zelvane"), photo], env=env,
                                stdout=subprocess.DEVNULL, stderr=sortie)
    issue = None
    echeance = None
    while True:
        pid, statut, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            issue = ("killed by %s" % signal.Signals(os.WTERMSIG(statut)).name
                     if os.WIFSIGNALED(statut) else "ended (%d)" % os.WEXITSTATUS(statut))
            break
        with open(journal, errors="replace") as f:
            # The first "image" is the picture swapped in (start-up's own timestamps are others).
            if any(l.split()[1:2] == ["image"] for l in f):
                issue = "shown"
        if echeance is None and os.path.exists(debut) and not enfants(proc.pid):
            echeance = time.time() + attente
        if issue == "shown" or (echeance is not None and time.time() > echeance):
            issue = issue or "refused"
            proc.send_signal(signal.SIGKILL)
            _, _, usage = os.wait4(proc.pid, 0)
            break
        time.sleep(0.02)
    # The lying helper's child that keeps the answer mapped, when there is one.
    try:
        with open(temoin) as f:
            enfant = int(f.read().strip())
        os.kill(enfant, signal.SIGKILL)
    except (OSError, ValueError):
        pass
    return usage.ru_maxrss / 1024, issue


def main():
    racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(racine, "build-release"))
    p.add_argument("--avant", help="an earlier build, measured alternately")
    p.add_argument("--menteur", required=True, help="the lying helper (decodeur_menteur)")
    p.add_argument("--tours", type=int, default=3)
    p.add_argument("--cas", nargs="*", default=list(CAS))
    p.add_argument("--attente", type=float, default=10.0,
                   help="seconds after the helper has ended before a picture not shown counts "
                        "as refused (default 10)")
    a = p.parse_args()
    builds = [("after", a.build)] + ([("before", a.avant)] if a.avant else [])
    travail = tempfile.mkdtemp(prefix="zelvane-reponses-")
    try:
        resultats = {}
        for tour in range(a.tours):
            for cas in a.cas:
                for nom, build in (builds if tour % 2 == 0 else builds[::-1]):
                    pic, issue = mesurer(racine, travail, build, a.menteur, cas, a.attente)
                    resultats.setdefault((cas, nom), []).append((pic, issue))
        for cas in a.cas:
            for nom, _ in builds:
                r = resultats[(cas, nom)]
                issues = sorted(set(i for _, i in r))
                print("%-10s %-7s peak %7.0f MB (median of %d; max %.0f)  %s" %
                      (cas, nom, statistics.median(m for m, _ in r), len(r),
                       max(m for m, _ in r), ", ".join(issues)))
    finally:
        shutil.rmtree(travail, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
