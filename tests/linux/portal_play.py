#!/usr/bin/env python3
"""quarro-mimbo plays the reference game's web page in Chromium
(--ozone-platform=wayland) on a headless mutter, through the desktop portal:
a remote desktop session with a screen cast, frames over PipeWire.

usage: tests/linux/portal_play.py e2e [--out DIR]
       tests/linux/portal_play.py measure [--out DIR]
       tests/linux/portal_play.py demo [--games N] [--short] [--seed S] [--out DIR]

Everything a GNOME session has for it is started here: a session bus,
pipewire, wireplumber, mutter (headless, one virtual monitor), the portal's
GNOME back end on mutter's display and the portal itself. Chromium starts
maximized, as a GNOME user keeps a browser, on a monitor on which the page
is 848 x 600 at 100 %, zoomed in.

`quarro-mimbo --autoplay` asks the portal for the session; mutter shows the
consent dialog. The user first refuses (Escape): quarro-mimbo must say why
and end with 1. Started again, the test answers the dialog as the user
would (remote interaction switched on, Share), clicking it through mutter's
own remote desktop service (mutter-hand: a session of the test's own, never
the program's). The assistant resets the zoom with the keys it sends through the portal, and
plays two short games from the board through their end panels: every
reading and every drag must equal the page's log. Then the user's hand: the
pointer moved by that other input session during the third game stops
auto-play, with the words of a held button, and nothing more is played.
Ctrl+C must end quarro-mimbo with 0. Frames of the cast go to DIR/shots.
Exit 0 when all hold.

measure prints the CPU that quarro-mimbo takes watching a board for a
minute (no play). demo is scripts/demo --desktop gnome: the same start, then
N games from seed S with a line per game and the totals, as scripts/demo
prints them.

Needs build/web/quarro/index.html (web preset) and quarro-mimbo and
mutter-hand from build/native-release (native-release preset).
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
from browsers import PAGE, Failure, Process  # noqa: E402
from browser_play import (animation, cpu_use, drags_equal, events, lines, play_games,  # noqa: E402
                          totals)

RELEASE = os.path.join(browsers.ROOT, "build", "native-release")
MIMBO = os.path.join(RELEASE, "app", "linux", "quarro-mimbo")
HAND = os.path.join(RELEASE, "platform", "wayland", "mutter-hand")
PAGE_SIZE = (848, 600)
# Chromium's tab strip and toolbar over the page, maximized on mutter.
CHROMIUM_TOP = 87
MONITOR = (PAGE_SIZE[0], PAGE_SIZE[1] + CHROMIUM_TOP)
DISPLAY_NAME = "quarro-mutter"
# Keysyms the user zooms with.
CONTROL_L, EQUAL, ESCAPE = 0xffe3, 0x3d, 0xff1b


def moves_before_game(run, n):
    """How many of the page's moves came before game n began; all of them
    while it has not."""
    count = 0
    for l in lines(run.game_log):
        f = l.split()
        if f[:1] == ["game"] and f[2:3] == ["start"] and f[1] == str(n):
            return count
        if f[:1] == ["move"]:
            count += 1
    return count


def read_text(path):
    with open(path, errors="replace") as f:
        return f.read()


def wait_for(test, timeout, step=0.2):
    deadline = time.monotonic() + timeout
    while not test():
        if time.monotonic() > deadline:
            return False
        time.sleep(step)
    return True


def read_bmp(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24-bit BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    bottom_up = height > 0
    height = abs(height)

    def pixel(x, y):
        row = height - 1 - y if bottom_up else y
        i = offset + row * stride + 3 * x
        return data[i + 2], data[i + 1], data[i]
    return width, height, pixel


def boxes(width, height, pixel, wanted, area=None, step=2):
    """Bounding boxes (left, top, right, bottom) of the patches of pixels
    where wanted(rgb) holds, sampled every step pixels, in area."""
    x0, y0, x1, y1 = area or (0, 0, width, height)
    hits = set()
    for y in range(y0, y1, step):
        for x in range(x0, x1, step):
            if wanted(pixel(x, y)):
                hits.add((x, y))
    found = []
    while hits:
        stack = [hits.pop()]
        box = [stack[0][0], stack[0][1], stack[0][0], stack[0][1]]
        while stack:
            x, y = stack.pop()
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            for n in ((x + step, y), (x - step, y), (x, y + step), (x, y - step)):
                if n in hits:
                    hits.remove(n)
                    stack.append(n)
        found.append(tuple(box))
    return found


def accent_blue(rgb):
    r, g, b = rgb
    return r < 110 and 110 <= g <= 170 and b >= 200


def switch_off(rgb):
    r, g, b = rgb
    return r == g == b and 221 <= r <= 229


class Mutter:
    """A headless mutter with one virtual monitor, a session bus, pipewire,
    wireplumber and the desktop portal on it; env is what a client of it
    needs."""

    def __init__(self, log_dir, size):
        self.log_dir = log_dir
        self.procs = []
        self.hand_proc = None
        self.runtime = tempfile.mkdtemp(prefix="quarro-mutter-run-")
        os.chmod(self.runtime, 0o700)
        bus = os.path.join(self.runtime, "bus")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WINDOWID",
                                 "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP",
                                 "XDG_SESSION_TYPE")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus,
                        XDG_SESSION_TYPE="wayland")
        try:
            self.start("dbus", ["dbus-daemon", "--session", "--nofork",
                                "--address=unix:path=" + bus])
            self.need("the session bus", lambda: os.path.exists(bus))
            self.start("pipewire", ["pipewire"])
            self.need("pipewire", lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")))
            self.start("wireplumber", ["wireplumber"])
            self.start("mutter", ["mutter", "--headless", "--virtual-monitor", "%dx%d" % size,
                                  "--wayland", "--no-x11", "--wayland-display=" + DISPLAY_NAME])
            self.need("mutter", lambda: os.path.exists(os.path.join(self.runtime, DISPLAY_NAME)) and
                      self.has_name("org.gnome.Mutter.RemoteDesktop"))
            self.env["WAYLAND_DISPLAY"] = DISPLAY_NAME
            # The user's eyes and hand: one session of mutter's own for the
            # whole run.
            self.hand_proc = subprocess.Popen(
                [HAND], env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                stderr=open(os.path.join(log_dir, "mutter-hand.log"), "w"), start_new_session=True)
            if self.hand_proc.stdout.readline().strip() != "ready":
                raise Failure("mutter-hand did not start; its log: %s/mutter-hand.log" % log_dir)
            # Started by hand on mutter's display: activated by the bus, the
            # back end would get the bus's environment, which has none.
            desktop_env = dict(self.env, XDG_CURRENT_DESKTOP="GNOME")
            self.start("portal-gnome", ["/usr/libexec/xdg-desktop-portal-gnome", "--replace"],
                       desktop_env)
            self.need("the portal's GNOME back end",
                      lambda: self.has_name("org.freedesktop.impl.portal.desktop.gnome"))
            self.start("portal", ["/usr/libexec/xdg-desktop-portal", "-r"], desktop_env)
            self.need("the desktop portal", lambda: self.has_name("org.freedesktop.portal.Desktop"))
        except Failure:
            self.stop()
            raise

    def start(self, name, args, env=None):
        log = open(os.path.join(self.log_dir, name + ".log"), "w")
        self.procs.append((name, Process(args, env or self.env, stdout=log, stderr=log)))

    def need(self, what, test):
        name, proc = self.procs[-1]
        if not wait_for(lambda: test() or not proc.running(), 30) or not proc.running():
            raise Failure("%s did not start; its log: %s/%s.log" % (what, self.log_dir, name))

    def has_name(self, name):
        done = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
            env=self.env, capture_output=True, text=True)
        return done.returncode == 0 and "boolean true" in done.stdout

    def hand(self, *args):
        """A command of mutter-hand's: True when it did it."""
        if self.hand_proc is None or self.hand_proc.poll() is not None:
            return False
        self.hand_proc.stdin.write(" ".join(str(a) for a in args) + "\n")
        self.hand_proc.stdin.flush()
        return self.hand_proc.stdout.readline().strip() == "ok"

    def shot(self, path):
        """A frame of the monitor as PNG at path (and BMP beside it); the
        BMP's path, or None."""
        bmp = os.path.splitext(path)[0] + ".bmp"
        if not self.hand("shot", bmp):
            return None
        subprocess.run(["convert", bmp, path], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return bmp

    def stop(self):
        if self.hand_proc is not None:
            self.hand_proc.stdin.close()
            try:
                self.hand_proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.hand_proc.kill()
                self.hand_proc.wait()
            self.hand_proc = None
        for _, proc in reversed(self.procs):
            proc.stop()
        self.procs = []
        shutil.rmtree(self.runtime, ignore_errors=True)


class Run:
    def __init__(self, out):
        self.out = out
        self.game_log = os.path.join(out, "game.log")
        self.mimbo_log = os.path.join(out, "mimbo.log")
        self.shots = os.path.join(out, "shots")
        os.makedirs(self.shots, exist_ok=True)
        open(self.game_log, "w").close()
        self.mutter = Mutter(out, MONITOR)
        self.env = dict(self.mutter.env, XDG_CONFIG_HOME=os.path.join(out, "config"))
        self.server = browsers.PageServer(self.game_log, self.env)
        self.browser_proc = None
        self.mimbo = None
        self.shot_count = 0

    def shot(self, name=None):
        name = name or "shot-%04d" % self.shot_count
        self.shot_count += 1
        return self.mutter.shot(os.path.join(self.shots, name + ".png"))

    def wait(self, what, test, timeout):
        if not wait_for(lambda: test() or (self.mimbo is not None and not self.mimbo.running()),
                        timeout, 0.25):
            self.shot("failure")  # the screen as it was when the wait gave up
            raise Failure("%s: not within %d s" % (what, timeout))
        if not test():
            raise Failure("%s: quarro-mimbo has ended" % what)

    def open_browser(self, url):
        profile = os.path.join(self.out, "chromium-profile")
        os.makedirs(profile)
        args = browsers.browser_command("chromium", profile, MONITOR, url)
        args.insert(1, "--ozone-platform=wayland")
        args.insert(1, "--start-maximized")
        self.browser_proc = Process(args, self.env,
                                    stderr=open(os.path.join(self.out, "chromium.log"), "w"))
        self.wait("chromium shows the page", lambda: lines(self.game_log, "screen "), 90)
        time.sleep(1.5)
        # Zoomed in, as a user may have left it.
        for _ in range(2):
            self.mutter.hand("key", CONTROL_L, EQUAL)
            time.sleep(0.5)
        self.wait("the page zoomed in", lambda: lines(self.game_log, "page ")[-1:] not in (
            [], ["page %dx%d" % PAGE_SIZE]), 10)
        time.sleep(1)

    def start_mimbo(self, autoplay=True, extra=()):
        self.mimbo_out = open(os.path.join(self.out, "terminal.txt"), "a")
        self.mimbo = Process([MIMBO, "--log", self.mimbo_log] +
                             (["--autoplay"] if autoplay else []) + list(extra), self.env,
                             stdout=self.mimbo_out, stderr=subprocess.STDOUT)

    def dialog(self, timeout=60):
        """The portal's consent dialog once it shows: the boxes of its Share
        button and of its remote interaction switch (off)."""
        deadline = time.monotonic() + timeout
        while True:
            if time.monotonic() > deadline or not self.mimbo.running():
                self.shot("failure")
                raise Failure("the consent dialog: not shown within %d s" % timeout)
            time.sleep(0.5)
            bmp = self.shot("consent")
            if bmp is None:
                continue
            width, height, pixel = read_bmp(bmp)
            blue = [b for b in boxes(width, height, pixel, accent_blue)
                    if 40 <= b[2] - b[0] <= 200 and 16 <= b[3] - b[1] <= 60]
            if not blue:
                continue
            share = min(blue, key=lambda b: b[1])  # the header bar's button
            # The switch, in the dialog below the button, off at first.
            area = (max(0, share[0] - 120), share[3], min(width, share[2] + 2), height)
            switches = [b for b in boxes(width, height, pixel, switch_off, area)
                        if 30 <= b[2] - b[0] <= 70 and 14 <= b[3] - b[1] <= 40]
            if not switches:
                raise Failure("the consent dialog shows no switch for remote interaction; "
                              "see %s/consent.png" % self.shots)
            return share, max(switches, key=lambda b: b[1])

    def consent(self):
        """Answers the portal's dialog as the user: remote interaction on,
        then Share."""
        share, switch = self.dialog()
        print("== the consent dialog: Share at %s, the switch at %s" % (share[:2], switch[:2]),
              flush=True)
        self.mutter.hand("click", (switch[0] + switch[2]) // 2, (switch[1] + switch[3]) // 2)
        time.sleep(0.7)
        self.shot("consent-allowed")
        self.mutter.hand("click", (share[0] + share[2]) // 2, (share[1] + share[3]) // 2)

    def stop(self):
        for p in (self.mimbo, self.browser_proc, self.server):
            if p is not None:
                p.stop()
        self.mutter.stop()


def e2e(args):
    run = Run(args.out)
    checks = []
    started = time.monotonic()

    def check(what, cond):
        checks.append((what, cond))
        print("%s: %s" % ("ok" if cond else "FAILED", what), flush=True)

    try:
        # On the board: the user's hand opening the game from the lobby would
        # stop auto-play at once.
        run.open_browser(run.server.url + "?seed=11&short=1")
        run.shot()
        # The user says no first (Escape, as Cancel): told why, nothing played.
        run.start_mimbo(extra=["--desktop", "wayland"])
        run.dialog()
        run.mutter.hand("key", ESCAPE)
        ended = wait_for(lambda: not run.mimbo.running(), 15)
        check("refused, quarro-mimbo ends with 1 and says why",
              ended and run.mimbo.stop() == 1 and
              "the user did not allow it" in read_text(run.mimbo_out.name))
        check("nothing played when refused", not lines(run.game_log, "move "))
        run.start_mimbo()
        run.consent()
        run.wait("quarro-mimbo on the portal", lambda: events(run.mimbo_log, "desktop "), 20)
        check("the portal's desktop chosen",
              events(run.mimbo_log, "desktop ") == ["desktop wayland-portal"])
        run.wait("the page at 848 x 600", lambda: lines(run.game_log, "page ") and
                 lines(run.game_log, "page ")[-1].split()[1] == "%dx%d" % PAGE_SIZE, 60)
        resets = len(events(run.mimbo_log, "zoom-reset"))
        print("== the assistant reset the zoom (%d time): %s" %
              (resets, " ".join(lines(run.game_log, "page "))), flush=True)
        check("one zoom reset", resets == 1)
        run.shot()
        run.wait("auto-play on", lambda: events(run.mimbo_log, "autoplay on"), 30)
        shots_at = 0
        deadline = time.monotonic() + 240
        # Two games, and the third begun.
        while not [l for l in lines(run.game_log, "move ")[moves_before_game(run, 3):]]:
            if time.monotonic() > deadline or not run.mimbo.running():
                run.shot("failure")
                raise Failure("game 3 did not begin within 240 s" if run.mimbo.running() else
                              "quarro-mimbo ended during play")
            made = len(lines(run.game_log, "move "))
            if made >= shots_at:
                run.shot()
                shots_at = made + 5
            time.sleep(0.25)
        over = [l.split() for l in lines(run.game_log, "game ") if " over " in l]
        run.wait("the second game counted", lambda: len(events(run.mimbo_log, "game ")) >= 2, 15)
        counted = [e.split() for e in events(run.mimbo_log, "game ")]
        screens = {l.split()[1] for l in lines(run.game_log, "screen ")}
        check("both end panels passed", "panel-a" in screens and "panel-b" in screens)
        check("two games played, two counted", len(over) >= 2 and len(counted) >= 2)
        check("every reading equals the page's",
              [(o[4], o[6]) for o in over[:2]] == [(c[3], c[5]) for c in counted[:2]])
        check("every drag equals the page's move", drags_equal(run))
        check("auto-play went on by itself", events(run.mimbo_log, "autoplay ") == ["autoplay on"])

        # The user's hand, in a second input session: the pointer moved over
        # the page during auto-play stops it, as a held button does.
        run.mutter.hand("sweep", 300, 350, 420, 420, 400)
        moved = time.monotonic()
        run.wait("auto-play off", lambda: events(run.mimbo_log, "autoplay off"), 5)
        print("== auto-play stopped %.1f s after the user's hand moved the pointer" %
              (time.monotonic() - moved), flush=True)
        check("the user's hand stops auto-play",
              events(run.mimbo_log, "autoplay ") == ["autoplay on", "autoplay off"])
        sent = len(events(run.mimbo_log, "move "))
        time.sleep(4)
        check("nothing played after it", len(events(run.mimbo_log, "move ")) == sent)
        check("every drag up to it equals the page's move", drags_equal(run))
        check("said as for a held button", "auto-play off" in read_text(run.mimbo_out.name))
        run.shot()
        code = run.mimbo.stop(signal.SIGINT)
        check("Ctrl+C ends quarro-mimbo with 0", code == 0)
    finally:
        run.shot("last")
        run.stop()
    failed = [w for w, c in checks if not c]
    print("== %d checks, %d failed, %.0f s" % (len(checks), len(failed),
                                              time.monotonic() - started) +
          ("; logs in %s" % args.out if failed else ""))
    return 1 if failed else 0


def measure(args):
    """CPU of quarro-mimbo watching a board for a minute."""
    run = Run(args.out)
    try:
        run.open_browser(run.server.url + "?seed=1")
        run.start_mimbo(autoplay=False)
        run.consent()
        run.wait("the board watched", lambda: "status Monitoring game..." in
                 events(run.mimbo_log, "status "), 60)
        time.sleep(5)
        used, secs = cpu_use(run.mimbo.proc.pid)
        run.shot("measured")
        print("quarro-mimbo watching the board on mutter through the portal: %.2f s of CPU in "
              "%.0f s: %.1f %% of one core" % (used, secs, 100 * used / secs), flush=True)
    finally:
        run.stop()
    return 0


def demo(args):
    run = Run(args.out)
    try:
        run.open_browser(run.server.url + "?seed=%d" % args.seed +
                         ("&short=1" if args.short else ""))
        run.start_mimbo()
        run.consent()
        run.wait("the page at 848 x 600", lambda: lines(run.game_log, "page ") and
                 lines(run.game_log, "page ")[-1].split()[1] == "%dx%d" % PAGE_SIZE, 60)
        run.wait("auto-play on", lambda: events(run.mimbo_log, "autoplay on"), 30)
        print("== auto-play on; playing %d game(s) in chromium on mutter, through the portal" %
              args.games, flush=True)
        ok, secs = play_games(run, args.games, args.short)
        line, complete = totals(run, args.games, secs)
        print(line, flush=True)
        with open(os.path.join(args.out, "totals.txt"), "w") as f:
            f.write(line + "\n")
        if not drags_equal(run):
            print("portal demo: the drags sent and the moves made differ", file=sys.stderr)
            ok = False
        ok = ok and complete
    finally:
        run.stop()
    animation(run)
    print("== screenshots in %s, animation %s/demo.gif, logs %s and %s" %
          (run.shots, args.out, run.game_log, run.mimbo_log), flush=True)
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(prog="portal_play.py")
    parser.add_argument("mode", choices=["e2e", "measure", "demo"])
    parser.add_argument("--out")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--short", action="store_true")
    args = parser.parse_args()
    build = "cmake --preset native-release && cmake --build --preset native-release"
    missing = browsers.missing_build(((PAGE, browsers.WEB_BUILD), (MIMBO, build), (HAND, build)))
    if missing:
        print(missing, file=sys.stderr)
        return 1
    # Without --out the logs and screenshots are kept only when something failed.
    return browsers.run_mode(args, {"e2e": e2e, "measure": measure, "demo": demo},
                             "quarro-portal-",
                             ("mutter", "pipewire", "wireplumber", "dbus-daemon", "dbus-send",
                              "chromium", "convert", "/usr/libexec/xdg-desktop-portal",
                              "/usr/libexec/xdg-desktop-portal-gnome"))


if __name__ == "__main__":
    sys.exit(main())
