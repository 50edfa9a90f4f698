#!/usr/bin/env python3
"""A desktop for the tests that only a real window manager can answer: a virtual X server
(Xvfb), openbox, and Qt's xcb platform for the programs run on it.

As a program: `bureau.py [--ecran WxHxD] COMMAND [ARG]...` runs COMMAND on a fresh desktop (a
1280 x 1024 screen unless told) and returns its status. The quitting cases (tst_quitter.py) use Bureau directly. Every wait is bounded, and the
X server and the window manager are always stopped, whatever happens to the command.
"""
import os
import select
import signal
import subprocess
import sys
import time

# A command run on the desktop is stopped after this, before the test runner's own limit.
DELAI_COMMANDE = 240


class Bureau:
    def __init__(self, ecran="1280x1024x24"):
        self.ecran = ecran
        self.xvfb = None
        self.wm = None
        self.env = None

    def __enter__(self):
        # On a loaded machine a desktop now and then fails to come up (the window manager never
        # names itself): it is stopped and started afresh, up to three times.
        for essai in range(3):
            try:
                self._demarrer()
                return self
            except RuntimeError as e:
                self.__exit__(None, None, None)
                self.xvfb = self.wm = self.env = None
                print("bureau.py: %s (attempt %d of 3)" % (e, essai + 1), file=sys.stderr)
                if essai == 2:
                    raise
            except BaseException:
                self.__exit__(None, None, None)
                raise
        return self

    def _demarrer(self):
        # Xvfb picks a free display and writes its number on the descriptor given.
        lecture, ecriture = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(ecriture), "-screen", "0", self.ecran, "-nolisten",
             "tcp"], pass_fds=(ecriture,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(ecriture)
        with os.fdopen(lecture) as f:
            if not select.select([f], [], [], 20)[0]:
                raise RuntimeError("Xvfb gave no display within 20 s")
            numero = f.readline().strip()
        if not numero:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + numero, QT_QPA_PLATFORM="xcb",
                        LC_ALL="C.UTF-8")
        self.env.pop("WAYLAND_DISPLAY", None)
        if not attendre(lambda: self.x("xdotool", "getdisplaygeometry") is not None, 20):
            raise RuntimeError("the X server does not answer")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The window manager is in charge once it has named itself on the root window.
        if not attendre(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                        (self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK") or ""), 20):
            raise RuntimeError("openbox did not start")

    def __exit__(self, *_):
        for proc in (self.wm, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        return False

    def x(self, *commande, delai=10):
        """Runs an X client on this desktop; its output, or None when it fails."""
        try:
            r = subprocess.run(commande, env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=delai, text=True)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout if r.returncode == 0 else None


def attendre(predicat, delai):
    """Whether `predicat` came true within `delai` seconds."""
    fin = time.monotonic() + delai
    while True:
        if predicat():
            return True
        if time.monotonic() >= fin:
            return False
        time.sleep(0.02)


def arreter_sur_signal():
    """SIGTERM (a test runner's timeout) leaves through the `with` blocks: the desktop stops."""
    def sortir(numero, _):
        raise SystemExit(128 + numero)
    signal.signal(signal.SIGTERM, sortir)


def main():
    arguments = sys.argv[1:]
    ecran = {}
    if arguments[:1] == ["--ecran"] and len(arguments) >= 2:
        ecran = {"ecran": arguments[1]}
        arguments = arguments[2:]
    if not arguments:
        print("usage: bureau.py [--ecran WxHxD] COMMAND [ARG]...", file=sys.stderr)
        return 2
    arreter_sur_signal()
    with Bureau(**ecran) as bureau:
        commande = subprocess.Popen(arguments, env=bureau.env)
        try:
            return commande.wait(DELAI_COMMANDE)
        except subprocess.TimeoutExpired:
            print("bureau.py: %s still running after %d s" % (arguments[0], DELAI_COMMANDE),
                  file=sys.stderr)
            return 1
        finally:
            if commande.poll() is None:
                commande.kill()
                commande.wait()


if __name__ == "__main__":
    sys.exit(main())
