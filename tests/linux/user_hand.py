#!/usr/bin/env python3
"""The user's hand on X11: quarro-mimbo tells it from its own input by the
device the input came through.

usage: tests/linux/user_hand.py [--browser chromium|firefox] [--out DIR]

quarro-mimbo auto-plays the reference page in a real browser on a private
Xvfb. Its own drags (XTest) must never count as the user's: moves go on,
nothing is interrupted. Then, during one of its drags, the left button is
pressed through the server's own "Xvfb mouse" device, as a hand at a real
mouse is, and held: the drag is let go unplayed, and auto-play stops three
seconds after the press. Exit 0 when all hold. Needs what
tests/linux/browser_play.py needs.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_play  # noqa: E402
from browser_play import PROGRAMS, Failure, Run, events, lines  # noqa: E402


class XDeviceInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("type", ctypes.c_ulong), ("name", ctypes.c_char_p),
                ("num_classes", ctypes.c_int), ("use", ctypes.c_int),
                ("inputclassinfo", ctypes.c_void_p)]


class Hand:
    """The left button of the display's "Xvfb mouse" device, pressed through
    XTest's device requests, and the core pointer's button state."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xi = ctypes.CDLL(ctypes.util.find_library("Xi"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_void_p] * 7
        self.xi.XListInputDevices.restype = ctypes.POINTER(XDeviceInfo)
        self.xi.XListInputDevices.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        self.xi.XOpenDevice.restype = ctypes.c_void_p
        self.xi.XOpenDevice.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeDeviceButtonEvent.argtypes = [
            ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_void_p,
            ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure("cannot open the display %s" % display)
        count = ctypes.c_int()
        devices = self.xi.XListInputDevices(self.display, ctypes.byref(count))
        ids = [devices[i].id for i in range(count.value) if devices[i].name == b"Xvfb mouse"]
        if not ids:
            raise Failure("the display has no Xvfb mouse device")
        self.device = self.xi.XOpenDevice(self.display, ids[0])
        if not self.device:
            raise Failure("cannot open the Xvfb mouse device")
        self.root = self.x.XDefaultRootWindow(self.display)

    def button(self, down):
        self.xtst.XTestFakeDeviceButtonEvent(self.display, self.device, 1, 1 if down else 0,
                                             None, 0, 0)
        self.x.XSync(self.display, 0)

    def pressed(self):
        """Whether the core pointer's button 1 is down, whoever holds it."""
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        rx, ry, wx, wy = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        mask = ctypes.c_uint()
        self.x.XQueryPointer(self.display, self.root, ctypes.byref(root), ctypes.byref(child),
                             ctypes.byref(rx), ctypes.byref(ry), ctypes.byref(wx),
                             ctypes.byref(wy), ctypes.byref(mask))
        return (mask.value & (1 << 8)) != 0  # Button1Mask


def run(browser, out):
    checks = []

    def check(what, cond):
        checks.append(cond)
        print("%s: %s" % ("ok" if cond else "FAILED", what), flush=True)

    game = Run(browser, out, 5, False)
    try:
        game.open_browser()
        game.prepare()
        hand = Hand(game.display.name)
        game.wait("auto-play on", lambda: events(game.mimbo_log, "autoplay on"), 20)
        game.wait("three moves", lambda: len(lines(game.game_log, "move ")) >= 3, 120)
        check("the program's own drags are not the user's hand",
              not events(game.mimbo_log, "drag-interrupted ") and
              not events(game.mimbo_log, "autoplay off"))
        # The program's next press; the hand comes down a moment after it.
        deadline = time.monotonic() + 60
        while not hand.pressed():
            if time.monotonic() > deadline:
                raise Failure("no drag of the program's within 60 s")
            time.sleep(0.002)
        time.sleep(0.03)
        hand.button(True)
        pressed = time.monotonic()
        try:
            game.wait("the drag let go", lambda: events(game.mimbo_log, "drag-interrupted "), 3)
            moves = len(lines(game.game_log, "move "))
            while time.monotonic() - pressed < 2.5:
                time.sleep(0.05)
            check("auto-play goes on for the first seconds of the hold",
                  not events(game.mimbo_log, "autoplay off"))
            game.wait("auto-play off", lambda: events(game.mimbo_log, "autoplay off"), 3)
            held = time.monotonic() - pressed
            check("auto-play stopped %.1f s into the hold" % held, 2.5 <= held <= 5.5)
            check("no move under the hand", len(lines(game.game_log, "move ")) == moves)
        finally:
            hand.button(False)
        cut = events(game.mimbo_log, "drag-interrupted ")
        sent = events(game.mimbo_log, "move ")
        check("the drag let go was not played",
              len(cut) == 1 and sent and sent[-1][5:] == cut[0][17:] and
              len(lines(game.game_log, "move ")) == len(sent) - 1)
    finally:
        game.shot("last")
        game.stop()
    return all(checks)


def main():
    parser = argparse.ArgumentParser(prog="user_hand.py")
    parser.add_argument("--browser", choices=sorted(PROGRAMS), default="chromium")
    parser.add_argument("--out")
    args = parser.parse_args()
    if browser_play.missing_build():
        return 1
    os.environ.pop("DISPLAY", None)  # the Xvfb mouse is a private Xvfb's
    out = os.path.abspath(args.out or tempfile.mkdtemp(prefix="mimbo-hand-"))
    # The logs are appended to: a run of its own in a fresh folder.
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    try:
        ok = run(args.browser, out)
    except Failure as e:
        print("FAILED: %s; logs in %s" % (e, out), file=sys.stderr)
        return 1
    if not ok:
        print("== logs in %s" % out)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
