#!/usr/bin/env python3
"""quarro-mimbo plays the reference game's web page in a real browser on a
headless sway (a wlroots Wayland compositor), Chromium with
--ozone-platform=wayland or Firefox ESR with MOZ_ENABLE_WAYLAND=1.

usage: tests/linux/sway_play.py e2e --browser chromium|firefox [--out DIR]
       tests/linux/sway_play.py measure --browser chromium|firefox [--out DIR]
       tests/linux/sway_play.py demo --browser chromium|firefox [--games N] [--short]
                                [--seed S] [--out DIR]

sway will not run as root: run as root, the test makes an ordinary user of
its own (quarro-sway) for it and gives it a runtime folder; the browsers and
quarro-mimbo connect to its display from here.

The page opens on the portal's lobby, zoomed to 125 %, in a window that
fills the output (as sway tiles a lone window) of another size than the page
needs. `quarro-mimbo --autoplay` starts with
default settings and no X display; it resets the zoom, and since Wayland
lets no program size another's window it says how the window must change,
which the test does as the user would (changing the output's size, which
the window fills), until the page is 848 x 600. The user
then opens the game from the lobby, and the assistant plays three short
games through both end panels and every portal page: every reading and every
drag must equal the page's log. Ctrl+C must end quarro-mimbo with 0.
Screenshots (grim) go to DIR/shots. Exit 0 when all hold.

measure prints the CPU that quarro-mimbo takes watching a board for a minute
(no play), on the page sized as it asks. demo is scripts/demo --desktop sway:
the page sized as asked, then N games from seed S with a line per game and
the totals, as scripts/demo prints them.

Needs build/web/quarro/index.html (web preset) and quarro-mimbo and
wayland-input from build/native-release (native-release preset).
"""
import argparse
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
from browsers import PAGE, ROOT, TITLE, Failure, Process  # noqa: E402
from browser_play import (FIREFOX_ZOOM_STEPS, animation, check_three_games, cpu_use,  # noqa: E402
                          drags_equal, events, lines, play_games, totals)

RELEASE = os.path.join(ROOT, "build", "native-release")
MIMBO = os.path.join(RELEASE, "app", "linux", "quarro-mimbo")
INPUT = os.path.join(RELEASE, "platform", "wayland", "wayland-input")
PROGRAMS = {"chromium": "chromium", "firefox": "firefox-esr"}
SWAY_USER = "quarro-sway"
# The browser's window fills the output, as sway tiles a lone window: at first
# not the 848 x 600 page plus the browser's toolbars.
OUTPUT = (1000, 760)
WINDOW_SIZE = OUTPUT
PAGE_SIZE = (848, 600)
SWAY_CONFIG = """output HEADLESS-1 resolution %dx%d position 0 0
default_border none
focus_follows_mouse no
""" % OUTPUT


def sway_user():
    """(uid, gid) that sway runs as: ours unless we are root, then the test's
    own ordinary user, made when missing."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    try:
        entry = pwd.getpwnam(SWAY_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        SWAY_USER], check=True)
        entry = pwd.getpwnam(SWAY_USER)
    return entry.pw_uid, entry.pw_gid


class Sway:
    """A headless sway with one 1280 x 800 output, its runtime folder and
    display; env is what a client of it needs."""

    def __init__(self, log_dir):
        uid, gid = sway_user()
        self.runtime = tempfile.mkdtemp(prefix="quarro-sway-run-")
        os.chmod(self.runtime, 0o700)
        if os.geteuid() == 0:
            os.chown(self.runtime, uid, gid)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG)
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman", "HOME": self.runtime}
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chown(config, uid, gid)
            command = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups"] + command
        self.proc = Process(command, env, stderr=open(os.path.join(log_dir, "sway.log"), "w"))
        deadline = time.monotonic() + 20
        self.display = self.ipc = None
        while self.display is None or self.ipc is None:
            if not self.proc.running() or time.monotonic() > deadline:
                self.stop()
                raise Failure("sway did not start; its log: %s/sway.log" % log_dir)
            time.sleep(0.2)
            for name in os.listdir(self.runtime):
                if name.startswith("wayland-") and not name.endswith(".lock"):
                    self.display = name
                elif name.startswith("sway-ipc.") and name.endswith(".sock"):
                    self.ipc = os.path.join(self.runtime, name)
        # The clients keep a runtime folder of their own (Firefox refuses
        # one of another user's) and reach the display by its path.
        self.client_runtime = tempfile.mkdtemp(prefix="quarro-sway-client-")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WINDOWID", "XDG_SESSION_TYPE")}
        self.env.update(XDG_RUNTIME_DIR=self.client_runtime,
                        WAYLAND_DISPLAY=os.path.join(self.runtime, self.display),
                        XDG_SESSION_TYPE="wayland")

    def msg(self, *args):
        done = subprocess.run(["swaymsg", "-s", self.ipc] + list(args), capture_output=True,
                              text=True)
        return done.stdout if done.returncode == 0 else None

    def windows(self):
        """The windows (their tree nodes) that have an app id or a title."""
        tree = self.msg("-t", "get_tree", "-r")
        out = []

        def walk(node):
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                if child.get("pid"):
                    out.append(child)
                walk(child)
        if tree:
            walk(json.loads(tree))
        return out

    def shot(self, path):
        subprocess.run(["grim", path], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def stop(self):
        if self.proc is not None:
            self.proc.stop()
            self.proc = None
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(getattr(self, "client_runtime", ""), ignore_errors=True)


class Run:
    def __init__(self, browser, out):
        self.browser = browser
        self.out = out
        self.game_log = os.path.join(out, "game.log")
        self.mimbo_log = os.path.join(out, "mimbo.log")
        self.shots = os.path.join(out, "shots")
        os.makedirs(self.shots, exist_ok=True)
        open(self.game_log, "w").close()
        self.sway = Sway(out)
        self.env = dict(self.sway.env, XDG_CONFIG_HOME=os.path.join(out, "config"))
        self.server = browsers.PageServer(self.game_log, self.env)
        self.browser_proc = None
        self.mimbo = None
        self.shot_count = 0

    def shot(self, name=None):
        name = name or "shot-%04d" % self.shot_count
        self.shot_count += 1
        self.sway.shot(os.path.join(self.shots, name + ".png"))

    def window(self):
        for w in self.sway.windows():
            if TITLE in (w.get("name") or ""):
                return w
        return None

    def wait(self, what, test, timeout):
        deadline = time.monotonic() + timeout
        while not test():
            if time.monotonic() > deadline:
                self.shot("failure")  # the screen as it was when the wait gave up
                raise Failure("%s: not within %d s" % (what, timeout))
            if self.mimbo is not None and not self.mimbo.running():
                raise Failure("%s: quarro-mimbo has ended" % what)
            time.sleep(0.25)

    def user_input(self, *args):
        subprocess.run([INPUT] + list(args), env=self.env, check=True)

    def open_browser(self, url):
        profile = os.path.join(self.out, self.browser + "-profile")
        os.makedirs(profile)
        args = browsers.browser_command(PROGRAMS[self.browser], profile, WINDOW_SIZE, url,
                                        prefs=FIREFOX_ZOOM_STEPS)
        env = dict(self.env)
        if self.browser == "chromium":
            args.insert(1, "--ozone-platform=wayland")
        else:
            env["MOZ_ENABLE_WAYLAND"] = "1"
        self.browser_proc = Process(args, env,
                                    stderr=open(os.path.join(self.out, self.browser + ".log"), "w"))
        self.wait("%s shows the page" % self.browser,
                  lambda: self.window() is not None and lines(self.game_log, "screen "), 90)
        time.sleep(1.5)
        # Zoomed to 125 %, as a user may have left it.
        self.user_input("key", "ctrl+equal")
        time.sleep(0.5)
        self.user_input("key", "ctrl+equal")
        time.sleep(1)

    def start_mimbo(self, autoplay=True):
        self.mimbo_out = open(os.path.join(self.out, "terminal.txt"), "a")
        self.mimbo = Process([MIMBO, "--log", self.mimbo_log] + (["--autoplay"] if autoplay else []),
                             self.env, stdout=self.mimbo_out, stderr=subprocess.STDOUT)

    def page_sized(self):
        sizes = lines(self.game_log, "page ")
        return bool(sizes) and sizes[-1].split()[1] == "%dx%d" % PAGE_SIZE

    def size_as_told(self, timeout):
        """Resizes the window by each change quarro-mimbo asks for, as the
        user does, until the page is 848 x 600; the number of changes made.
        The window is the whole output: the output's mode is changed."""
        made = 0
        deadline = time.monotonic() + timeout
        while not self.page_sized():
            asked = events(self.mimbo_log, "resize-needed ")
            if len(asked) > made:
                dw, dh = (int(v) for v in asked[-1].split()[1:3])
                made = len(asked)
                r = self.window()["rect"]
                print("== told to change the window by %+d x %+d: %d x %d to %d x %d" %
                      (dw, dh, r["width"], r["height"], r["width"] + dw, r["height"] + dh),
                      flush=True)
                self.sway.msg("output HEADLESS-1 resolution %dx%d" %
                              (r["width"] + dw, r["height"] + dh))
            if time.monotonic() > deadline:
                self.shot("failure")
                raise Failure("the page sized to 848x600 as told: not within %d s" % timeout)
            if not self.mimbo.running():
                raise Failure("sizing the page: quarro-mimbo has ended")
            time.sleep(0.25)
        return made

    def stop(self):
        for p in (self.mimbo, self.browser_proc, self.server):
            if p is not None:
                p.stop()
        self.sway.stop()


def e2e(args):
    run = Run(args.browser, args.out)
    checks = []
    started = time.monotonic()

    def check(what, cond):
        checks.append((what, cond))
        print("%s: %s" % ("ok" if cond else "FAILED", what), flush=True)

    try:
        run.open_browser(run.server.url + "?seed=11&short=1&screen=lobby")
        run.shot()
        run.start_mimbo()
        run.wait("quarro-mimbo on the Wayland desktop",
                 lambda: events(run.mimbo_log, "desktop "), 20)
        check("the Wayland desktop chosen", events(run.mimbo_log, "desktop ") == ["desktop wayland"])
        changes = run.size_as_told(90)
        resets = len(events(run.mimbo_log, "zoom-reset"))
        print("== the assistant reset the zoom (%d time); the page sized in %d change(s): %s" %
              (resets, changes, " ".join(lines(run.game_log, "page "))), flush=True)
        check("one zoom reset", resets == 1)
        check("the window's change asked for", changes >= 1)
        run.shot()
        # The lobby has no button: auto-play waits; the user opens the game.
        run.wait("auto-play on", lambda: events(run.mimbo_log, "autoplay on"), 30)
        time.sleep(4)
        check("nothing clicked on the lobby",
              not events(run.mimbo_log, "click ") and not events(run.mimbo_log, "move "))
        # The lobby's Quarro tile, centred at (250, 290) on the page, which
        # fills the window below the browser's toolbars.
        r = run.window()["rect"]
        height = int(lines(run.game_log, "page ")[-1].split()[1].partition("x")[2])
        run.user_input("click", str(r["x"] + 250), str(r["y"] + r["height"] - height + 290))
        shots_at = 0
        deadline = time.monotonic() + 300
        while "game 4 start seed 14" not in lines(run.game_log):
            if time.monotonic() > deadline or not run.mimbo.running():
                run.shot("failure")
                raise Failure("game 4 did not start within 300 s" if run.mimbo.running() else
                              "quarro-mimbo ended during play")
            made = len(lines(run.game_log, "move "))
            if made >= shots_at:
                run.shot()
                shots_at = made + 5
            time.sleep(0.5)
        check_three_games(run, check)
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
    run = Run(args.browser, args.out)
    try:
        run.open_browser(run.server.url + "?seed=1")
        run.start_mimbo(autoplay=False)
        run.size_as_told(90)
        run.wait("the board watched", lambda: "status Monitoring game..." in
                 events(run.mimbo_log, "status "), 30)
        time.sleep(5)
        pid = run.mimbo.proc.pid
        used, secs = cpu_use(pid)
        run.shot("measured")
        print("quarro-mimbo watching the board on sway: %.2f s of CPU in %.0f s: %.1f %% of one "
              "core" % (used, secs, 100 * used / secs), flush=True)
    finally:
        run.stop()
    return 0


def demo(args):
    run = Run(args.browser, args.out)
    try:
        run.open_browser(run.server.url + "?seed=%d" % args.seed +
                         ("&short=1" if args.short else ""))
        run.start_mimbo()
        run.size_as_told(90)
        run.wait("auto-play on", lambda: events(run.mimbo_log, "autoplay on"), 30)
        print("== auto-play on; playing %d game(s) in %s on sway" % (args.games, args.browser),
              flush=True)
        ok, secs = play_games(run, args.games, args.short)
        line, complete = totals(run, args.games, secs)
        print(line, flush=True)
        with open(os.path.join(args.out, "totals.txt"), "w") as f:
            f.write(line + "\n")
        if not drags_equal(run):
            print("sway demo: the drags sent and the moves made differ", file=sys.stderr)
            ok = False
        ok = ok and complete
    finally:
        run.stop()
    animation(run)
    print("== screenshots in %s, animation %s/demo.gif, logs %s and %s" %
          (run.shots, args.out, run.game_log, run.mimbo_log), flush=True)
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(prog="sway_play.py")
    parser.add_argument("mode", choices=["e2e", "measure", "demo"])
    parser.add_argument("--browser", choices=sorted(PROGRAMS), required=True)
    parser.add_argument("--out")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--short", action="store_true")
    args = parser.parse_args()
    missing = browsers.missing_build((
        (PAGE, browsers.WEB_BUILD),
        (MIMBO, "cmake --preset native-release && cmake --build --preset native-release"),
        (INPUT, "cmake --preset native-release && cmake --build --preset native-release")))
    if missing:
        print(missing, file=sys.stderr)
        return 1
    # Without --out the logs and screenshots are kept only when something failed.
    return browsers.run_mode(args, {"e2e": e2e, "measure": measure, "demo": demo}, "quarro-sway-",
                             ("sway", "swaymsg", "grim", PROGRAMS[args.browser]))


if __name__ == "__main__":
    sys.exit(main())
