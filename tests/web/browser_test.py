#!/usr/bin/env python3
"""The reference game's web page in real browsers: Chromium and Firefox ESR,
each with a fresh profile, non-headless under an Xvfb of the test's own.

Everything is judged the way the assistant sees it: X's own screenshot of
the browser window (not the page's), read by `mimbo read`, compared with
the renderer's picture and board text (`mimbo render`); moves are dragged
with X input (XTest, through xdotool) and must show in the page's log.

usage: tests/web/browser_test.py [--browser chromium|firefox|chromium-hidpi|all]
                                 [--shots DIR] [--work DIR]

Needs build/web/quarro (the web preset) and build/native-release's mimbo.
Exit status 0 when every check passed, 1 on a failure, 77 when no X server
can be started here (the only reason it skips).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import browsers  # noqa: E402
from browsers import PAGE, ROOT, Failure  # noqa: E402

MIMBO = os.path.join(ROOT, "build", "native-release", "tools", "mimbo", "mimbo")
SKIP = 77

# The page picture's layout, window coordinates of the renderer's picture.
PAGE_ORIGIN = (8, 84)
BOARD_ANCHOR = (198, 554)  # board anchor, window coordinates
WINDOW_SIZE = (900, 760)  # the browser window: a page larger than 848 x 600
NARROW_SIZE = (780, 700)  # a page narrower than 848: the sidebar over the board

BROWSERS = {
    # Seeds differ so that more boards are checked.
    "chromium": {"program": "chromium", "seed": 7},
    "firefox": {"program": "firefox-esr", "seed": 12},
    # Two device pixels to a CSS pixel, as on a high-density screen: the page
    # must still draw one canvas pixel per device pixel.
    "chromium-hidpi": {"program": "chromium", "seed": 21, "scale": 2},
}


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


class Test:
    def __init__(self, xvfb, server, work, shots, log_path):
        self.env = dict(os.environ, DISPLAY=xvfb.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.server = server
        self.work = work
        self.shots = shots
        self.log_path = log_path
        self.browser = None
        self.window = None
        self.checks = 0

    # -- the display --------------------------------------------------------

    def x(self, *args):
        return run(["xdotool", *args], env=self.env)

    def geometry(self):
        out = self.x("getwindowgeometry", "--shell", self.window)
        g = dict(line.split("=", 1) for line in out.split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def capture(self, name):
        """X's screenshot of the whole screen, cut to the browser window."""
        x, y, w, h = self.geometry()
        bmp = os.path.join(self.work, name + ".bmp")
        run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
             "-type", "TrueColor", "BMP3:" + bmp], env=self.env)
        return bmp

    def read(self, name, home=None):
        bmp = self.capture(name)
        args = [MIMBO, "read"] + (["--home", "%d,%d" % home] if home else []) + [bmp]
        first, text = run(args).split("\n")[:2]
        m = re.fullmatch(r"state (\d+) anchor (-?\d+) (-?\d+)", first)
        if not m:
            raise Failure("mimbo read printed %r" % first)
        return int(m[1]), (int(m[2]), int(m[3])), text, bmp

    def wait_reading(self, what, name, want, home=None, timeout=60):
        """Reads until want(state, text) holds; returns the last reading."""
        deadline = time.monotonic() + timeout
        while True:
            state, anchor, text, bmp = self.read(name, home)
            if want(state, text):
                return state, anchor, text, bmp
            if time.monotonic() > deadline:
                raise Failure("%s: %s never showed; last read state %d anchor %s\n  %s\n"
                              "  (screenshot %s)" % (self.browser, what, state, anchor, text, bmp))
            time.sleep(0.5)

    def log(self):
        """The page's log lines, each without the page's tag in front."""
        with open(self.log_path) as f:
            return [l.split(" ", 1)[-1] for l in f.read().splitlines()]

    def wait_log(self, what, pattern, since, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            lines = self.log()[since:]
            if any(re.fullmatch(pattern, line) for line in lines):
                return
            if time.monotonic() > deadline:
                raise Failure("%s: %s: no log line %r after line %d; log:\n  %s" %
                              (self.browser, what, pattern, since, "\n  ".join(self.log())))
            time.sleep(0.25)

    def ok(self, what):
        self.checks += 1
        print("  ok  %s: %s" % (self.browser, what), flush=True)

    # -- the renderer -------------------------------------------------------

    def render(self, name, *args):
        bmp = os.path.join(self.work, "render-%s.bmp" % name)
        out = run([MIMBO, "render", *args, bmp])
        board = re.search(r"^board (.{114})$", out, re.M)
        if not board:
            raise Failure("mimbo render printed %r" % out)
        return board[1], bmp

    def page_size(self):
        """The viewport: the page fills the window right and below of its
        top-left (no window manager, so no frame around the browser)."""
        _, _, w, h = self.geometry()
        return w - self.page[0], h - self.page[1]

    def same_pixels(self, what, shot, *render_args):
        """The page in the browser's screenshot equals the renderer's page
        picture for a page of that size, pixel for pixel."""
        pw, ph = self.page_size()
        _, rendered = self.render(what, *render_args, "--page", "%dx%d" % (pw, ph))
        a = os.path.join(self.work, "cut-browser.png")
        b = os.path.join(self.work, "cut-render.png")
        run(["convert", shot, "-crop", "%dx%d+%d+%d" % (pw, ph, *self.page), "+repage", a])
        run(["convert", rendered, "-crop", "%dx%d+%d+%d" % (pw, ph, *PAGE_ORIGIN), "+repage", b])
        diff = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                              text=True)
        if diff.stderr.strip() != "0":
            raise Failure("%s: %s: the %dx%d page differs from the renderer's in %s pixels (%s)"
                          % (self.browser, what, pw, ph, diff.stderr.strip(), shot))
        return pw, ph

    def wait_pixels(self, what, name, *render_args, timeout=20):
        """Captures until the page equals the renderer's picture: a log line
        leaves before the frame it goes with is drawn."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.same_pixels(what, self.capture(name), *render_args)
            except Failure:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)

    # -- the browsers -------------------------------------------------------

    def launch(self, name, url):
        self.proc = browsers.start_browser(BROWSERS[name]["program"], self.work, name,
                                           WINDOW_SIZE, url, self.env,
                                           scale=BROWSERS[name].get("scale", 1))
        self.window = browsers.wait_window(self.env, self.proc, 60)
        if self.window is None:
            raise Failure("%s: no window showing the page" % name)

    def close(self):
        if self.proc is not None:
            self.proc.stop()
        self.proc = None

    def keys(self, *keys):
        self.x("windowfocus", "--sync", self.window)
        self.x("key", "--clearmodifiers", *keys)

    def open_url(self, url):
        self.keys("ctrl+l")
        time.sleep(0.3)
        self.x("type", "--delay", "5", url)
        # Delete drops whatever the address bar offers to complete it with.
        self.x("key", "Delete", "Return")

    def drag(self, window_from, window_to):
        x, y, _, _ = self.geometry()
        (fx, fy), (tx, ty) = window_from, window_to
        fx, fy, tx, ty = fx + x, fy + y, tx + x, ty + y
        self.x("mousemove", str(fx), str(fy), "sleep", "0.1", "mousedown", "1", "sleep", "0.1",
               "mousemove", str((fx + tx) // 2), str((fy + ty) // 2), "sleep", "0.1",
               "mousemove", str(tx), str(ty), "sleep", "0.1", "mouseup", "1")

    # -- the checks ---------------------------------------------------------

    def browser_run(self, name):
        self.browser = name
        self.proc = None
        seed = BROWSERS[name]["seed"]
        # Still pictures: the page is held against the renderer's, pixel for pixel.
        url = "%s?seed=%d&anim=none" % (self.server.url, seed)
        expected, _ = self.render("board-%d" % seed, "--seed", str(seed))
        board = lambda s, t: s == 3 and t == expected
        try:
            since = len(self.log())
            self.launch(name, url)

            # 1. The board, read from X's screenshot as the renderer's own,
            # and the page the renderer's picture pixel for pixel.
            _, anchor, _, shot = self.wait_reading("the board of seed %d" % seed, name + "-board",
                                                   board)
            self.page = (anchor[0] - (BOARD_ANCHOR[0] - PAGE_ORIGIN[0]),
                         anchor[1] - (BOARD_ANCHOR[1] - PAGE_ORIGIN[1]))
            self.ok("seed %d reads as mimbo render's board; the page's top-left is at %s in "
                    "the window" % (seed, self.page))
            size = self.same_pixels("board", shot, "--seed", str(seed))
            self.ok("the %dx%d page equals the renderer's pixel for pixel" % size)
            self.wait_log("start", r"game 1 start seed %d" % seed, since)
            if self.shots and BROWSERS[name].get("scale", 1) == 1:
                os.makedirs(self.shots, exist_ok=True)
                run(["convert", shot, os.path.join(self.shots, "web-%s.png" % name)])

            if BROWSERS[name].get("scale", 1) == 1:
                self.zoom_and_resize(name, anchor, board, seed)
            self.drag_move(name, anchor, expected)
            if BROWSERS[name].get("scale", 1) == 1:
                self.screens(name, seed)
        finally:
            self.close()

    def zoom_and_resize(self, name, anchor, board, seed):
        # 2. A browser zoom hides the board from the exact searches; Ctrl+0
        # brings back the very same reading.
        self.keys("ctrl+plus")
        self.wait_reading("a zoomed page", name + "-zoomed", lambda s, t: s != 3, timeout=20)
        self.keys("ctrl+0")
        _, back, _, _ = self.wait_reading("the board after Ctrl+0", name + "-zoom-reset",
                                          board, timeout=20)
        if back != anchor:
            raise Failure("%s: after Ctrl+0 the board anchor is at %s, was %s" %
                          (name, back, anchor))
        self.ok("Ctrl+plus hides the board, Ctrl+0 gives the same reading back")

        # 3. A narrower window: the sidebar keeps to the right edge, over
        # the board, as the renderer draws it; back to the old size, the
        # old reading.
        since = len(self.log())
        self.x("windowsize", "--sync", self.window, *map(str, NARROW_SIZE))
        pw, ph = self.page_size()
        self.wait_log("narrower window", r"page %dx%d" % (pw, ph), since)
        self.wait_pixels("narrow", name + "-narrow", "--seed", str(seed))
        self.x("windowsize", "--sync", self.window, *map(str, WINDOW_SIZE))
        self.wait_reading("the board after the resize", name + "-resized", board)
        self.ok("a %dx%d page equals the renderer's; the old size reads the same again"
                % (pw, ph))

    def drag_move(self, name, anchor, expected):
        # 4. The engine's move, dragged with X input, is the page's move.
        move = run([MIMBO, "think"], input=expected + "\n").split()
        if len(move) != 2:
            raise Failure("mimbo think gave no move for %s: %r" % (expected, move))
        src, dst = int(move[0]), int(move[1])
        # The reader's drag point of a cell, from the anchor it found.
        cell = lambda p: (anchor[0] + 124 + 45 * (p % 10) - 2,
                          anchor[1] - 384 + 45 * (p // 10) - 1)
        since = len(self.log())
        self.drag(cell(src), cell(dst))
        self.wait_log("drag", r"move %d %d points \d+ score \d+" % (src, dst), since)
        self.wait_reading("the board after the move", name + "-moved",
                          lambda s, t: s == 3 and t[:100] != expected[:100] or s in (1, 2))
        self.ok("the engine's move %d -> %d, dragged with XTest, is in the page's log"
                % (src, dst))

    def screens(self, name, seed):
        # 5. The other screens, each from its own address, read as on
        # Windows and drawn as the renderer draws them.
        home = None
        for screen, states in (("lobby", (7,)), ("panel-a", (1,)), ("panel-b", (2,)),
                               ("continue", (8,)), ("continue-game", (8,)),
                               ("back-to-game", (8,))):
            interstitial = states == (8,)
            args = ["--seed", str(seed), "--screen", screen] + (
                ["--no-home"] if interstitial else [])
            want, _ = self.render(screen, *args)
            since = len(self.log())
            self.open_url("%s?seed=%d&screen=%s&anim=none" % (self.server.url, seed, screen))
            self.wait_log(screen, r"screen %s%s" % (screen, " no-home" if interstitial
                                                    else ""), since)
            # Two screens may read alike: the pixels tell the new page is up.
            self.wait_pixels(screen, name + "-" + screen, *args)
            state, at, _, _ = self.wait_reading(screen, name + "-" + screen,
                                                lambda s, t: s in states and t == want,
                                                home=home, timeout=0)
            if screen == "lobby":
                home = at  # the icon point the assistant remembers
            self.ok("&screen=%s reads as state %d, %s; pixels as rendered" % (
                screen, state, "nothing to click" if "X" not in want else
                "status item %d" % want.index("X")))

        # 6. The game in motion, its clock held at one moment (&at=): the
        # drifting background behind the board, and the end panel fading in
        # over the dimming board, each the renderer's frame of that moment.
        for screen, at in (("board", 2500), ("panel-a", 300)):
            args = ["--seed", str(seed), "--screen", screen, "--anim", "normal", "--at", str(at)]
            since = len(self.log())
            self.open_url("%s?seed=%d&screen=%s&anim=normal&at=%d" % (self.server.url, seed,
                                                                       screen, at))
            self.wait_log(screen + " in motion", r"screen %s" % screen, since)
            self.wait_pixels(screen + " at %d ms" % at, "%s-%s-at-%d" % (name, screen, at), *args)
            self.ok("&anim=normal&at=%d on %s: the page is the renderer's frame of that moment"
                    % (at, screen))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--browser", choices=list(BROWSERS) + ["all"], default="all")
    parser.add_argument("--shots", help="also write the board screenshots here")
    parser.add_argument("--work", help="keep screenshots and logs here (default: a temporary "
                        "folder, kept only on failure)")
    args = parser.parse_args()
    missing = browsers.missing_build(
        ((PAGE, browsers.WEB_BUILD),
         (MIMBO, "cmake --preset native-release && "
                 "cmake --build --preset native-release --target mimbo")))
    if missing:
        print("browser test: " + missing, file=sys.stderr)
        return 1
    for tool in ("xdotool", "import", "convert", "compare"):
        if shutil.which(tool) is None:
            print("browser test: %s is missing (xdotool, imagemagick)" % tool, file=sys.stderr)
            return 1
    names = list(BROWSERS) if args.browser == "all" else [args.browser]
    for n in names:
        if shutil.which(BROWSERS[n]["program"]) is None:
            print("browser test: %s is not installed" % BROWSERS[n]["program"], file=sys.stderr)
            return 1
    try:
        if shutil.which("Xvfb") is None:
            raise Failure("Xvfb is not installed")
        # Its own even when DISPLAY is set; room for a 900 x 760 window at two
        # device pixels a CSS pixel.
        xvfb = browsers.Display("2048x1600", own=True)
    except Failure as e:
        print("browser test SKIPPED: no X server can be started here (%s)" % e)
        return SKIP

    work = args.work or tempfile.mkdtemp(prefix="quarro-web-")
    os.makedirs(work, exist_ok=True)
    log_path = os.path.join(work, "game.log")
    open(log_path, "w").close()
    failed = False
    server = None
    test = None
    try:
        server = browsers.PageServer(log_path)
        test = Test(xvfb, server, work, args.shots, log_path)
        for n in names:
            started = time.monotonic()
            version = run([BROWSERS[n]["program"], "--version"], env=test.env).strip()
            print("== %s (%s), page %s" % (n, version, server.url), flush=True)
            test.browser_run(n)
            print("== %s passed in %.0f s" % (n, time.monotonic() - started), flush=True)
    except (Failure, subprocess.CalledProcessError) as e:
        failed = True
        detail = e.stderr if isinstance(e, subprocess.CalledProcessError) else ""
        print("FAILED: %s %s\n  screenshots and logs kept in %s" % (e, detail or "", work),
              file=sys.stderr)
    finally:
        if server is not None and not server.stop():
            failed = True
            print("FAILED: scripts/web-game did not stop on Ctrl+C", file=sys.stderr)
        xvfb.stop()
    if not failed:
        print("browser test passed: %d checks" % test.checks)
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
