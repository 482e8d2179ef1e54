#!/usr/bin/env python3
"""quarro-mimbo plays the reference game's web page in a real browser, Chromium
or Firefox ESR, on an X display: a private Xvfb, or yours when DISPLAY is set.

usage: tests/linux/browser_play.py demo --browser chromium|firefox [--games N]
                                        [--short] [--seed S] [--out DIR] [--wm WM]
       tests/linux/browser_play.py e2e --browser chromium|firefox [--out DIR] [--wm WM]
       tests/linux/browser_play.py measure --browser chromium|firefox [--out DIR] [--wm WM]

--wm openbox|xfwm4 runs a window manager from Debian on the private Xvfb
(frames, stacking and focus as a user has them); the browser is then brought
to the front through it, as a click does.

Both open the page zoomed to 125 % in a window of another size, start
`quarro-mimbo --autoplay` with default settings, bring the browser to the
front as a user would, and wait for the assistant to reset the zoom and size
the page to 848 x 600 before it plays.

demo prints one line per game (the score and tokens from the page's log next
to what the assistant read, with the moves), a totals line as
`mimbo autoplay` prints it, and exits 1 when a reading or a drag differs, a
game is not counted, or a game does not end in time. Screenshots and an
animation go to DIR (build/demo).

e2e plays three short games from the portal lobby through both end panels
and every portal page, then checks the Pause key, Ctrl+C, and the browser
closed during auto-play ("Game Not Found"). Exit 0 when all hold.

measure prints the CPU that quarro-mimbo takes watching a board for a minute
(no play), then beside a maximized page of another site in front that changes
every half second, then runs quarro-mimbo-read-bench on the same display.

Needs build/web/quarro/index.html (web preset) and
build/native-release/app/linux/quarro-mimbo (native-release preset).
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import browsers  # noqa: E402
from browsers import PAGE, ROOT, WINDOW_MANAGERS, Failure, Process  # noqa: E402

MIMBO = os.path.join(ROOT, "build", "native-release", "app", "linux", "quarro-mimbo")
WINDOW_SIZE = (1000, 800)  # not the 848 x 600 page plus the browser's toolbars
# Another site: a clock and a line of text that change every half second.
OTHER_PAGE = ("data:text/html,<title>Other work</title><body style='font:20px sans-serif'>"
              "<h1 id=t></h1><p id=p></p><script>setInterval(function(){"
              "t.textContent=new Date().toISOString();p.textContent+='news ';},500)</script>")
PROGRAMS = {"chromium": "chromium", "firefox": "firefox-esr"}
# Chromium's steps, so two Ctrl+plus make 125 % in both browsers.
FIREFOX_ZOOM_STEPS = {
    "toolkit.zoomManager.zoomValues": ".25,.33,.5,.67,.75,.8,.9,1,1.1,1.25,1.5,1.75,2,2.5,3",
}


RELEASE_BUILD = "cmake --preset native-release && cmake --build --preset native-release"


def missing_build(mimbo_build=RELEASE_BUILD):
    """True, said on stderr with how to build it, when the page or quarro-mimbo is missing."""
    missing = browsers.missing_build(((PAGE, browsers.WEB_BUILD), (MIMBO, mimbo_build)))
    if missing:
        print(missing, file=sys.stderr)
    return bool(missing)


def read_lines(path):
    try:
        with open(path, errors="replace") as f:
            return [l.rstrip("\n") for l in f]
    except FileNotFoundError:
        return []


def lines(path, prefix=""):
    """The page's log lines (without the page's tag) that begin with prefix."""
    return [t for t in (l.split(" ", 1)[-1] for l in read_lines(path)) if t.startswith(prefix)]


def events(path, prefix):
    """The assistant's log lines after their time stamp, that begin with prefix."""
    out = []
    for l in read_lines(path):
        parts = l.split(" ", 2)
        if len(parts) == 3 and parts[2].startswith(prefix):
            out.append(parts[2])
    return out


class Run:
    def __init__(self, browser, out, seed, short, start_screen=None, wm=None,
                 display_scale=None, color_profile=None, anim="none"):
        self.browser = browser
        self.color_profile = color_profile
        self.wm = wm
        # A laptop's display scale: the browser's own, and the page draws its
        # canvas at the CSS size for the browser to stretch.
        self.scale = display_scale if display_scale and display_scale != 1 else None
        self.out = out
        self.game_log = os.path.join(out, "game.log")
        self.mimbo_log = os.path.join(out, "mimbo.log")
        self.shots = os.path.join(out, "shots")
        os.makedirs(self.shots, exist_ok=True)
        open(self.game_log, "w").close()
        # A screen as big in pixels at 100 % whatever the display scale.
        scale = self.scale or 1
        self.display = browsers.Display("%dx%d" % (round(1280 * scale), round(1024 * scale)), wm,
                                        out)
        self.env = dict(os.environ, DISPLAY=self.display.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("WINDOWID", None)
        # Default settings: a configuration folder of the run's own.
        self.env["XDG_CONFIG_HOME"] = os.path.join(out, "config")
        self.server = browsers.PageServer(self.game_log, self.env)
        self.url = self.server.url
        query = "?seed=%d" % seed + ("&short=1" if short else "")
        if start_screen:
            query += "&screen=" + start_screen
        if self.scale:
            query += "&canvas=css"
        query += "&anim=" + anim
        self.page_url = self.url + query
        self.browser_proc = None
        self.window = None
        self.mimbo = None
        self.shot_count = 0

    def x(self, *args, check=True):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, check=check).stdout

    def shot(self, name=None):
        name = name or "shot-%04d" % self.shot_count
        self.shot_count += 1
        scale = self.scale or 1
        crop = "%dx%d+0+0" % (round(1280 * scale), round(820 * scale))
        subprocess.run(["import", "-window", "root", "-crop", crop, "+repage",
                        os.path.join(self.shots, name + ".png")], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def open_browser(self):
        self.browser_proc = browsers.start_browser(PROGRAMS[self.browser], self.out, self.browser,
                                                   WINDOW_SIZE, self.page_url, self.env,
                                                   scale=self.scale, prefs=FIREFOX_ZOOM_STEPS,
                                                   color_profile=self.color_profile)
        self.window = browsers.wait_window(self.env, self.browser_proc, 90,
                                           lambda: lines(self.game_log, "screen "))
        if self.window is None:
            raise Failure("%s shows no page" % self.browser)
        time.sleep(1.5)
        # Zoomed to 125 %, as a user may have left it.
        self.focus()
        self.x("key", "--clearmodifiers", "ctrl+plus")
        time.sleep(0.5)
        self.x("key", "--clearmodifiers", "ctrl+plus")
        time.sleep(1)

    def focus(self):
        # What a click on the browser does on a desktop with a window manager:
        # asked of the window manager when there is one.
        if self.display.wm is not None:
            self.x("windowactivate", "--sync", self.window, check=False)
            return
        self.x("windowfocus", "--sync", self.window, check=False)
        self.x("windowraise", self.window, check=False)

    def start_mimbo(self, autoplay=True):
        self.mimbo_out = open(os.path.join(self.out, "terminal.txt"), "a")
        self.mimbo = Process([MIMBO, "--log", self.mimbo_log] + (["--autoplay"] if autoplay else []),
                             self.env, stdout=self.mimbo_out, stderr=subprocess.STDOUT)

    def wait(self, what, test, timeout):
        deadline = time.monotonic() + timeout
        while not test():
            if time.monotonic() > deadline:
                self.shot("failure")  # the screen as it was when the wait gave up
                raise Failure("%s: not within %d s" % (what, timeout))
            if self.mimbo is not None and not self.mimbo.running():
                raise Failure("%s: quarro-mimbo has ended" % what)
            time.sleep(0.25)

    def page_sized(self):
        # At a display scale the browser's viewport is a fraction of a CSS
        # pixel off the device pixels it covers (1.5 x Chromium's 67 %, a
        # toolbar of 130.5 device pixels), and the page reports it rounded
        # up: within 2 CSS pixels is the size asked for.
        slack = 2 if self.scale else 0
        for l in lines(self.game_log, "page "):
            w, _, h = l.split()[1].partition("x")
            if w.isdigit() and h.isdigit() and abs(int(w) - 848) <= slack and \
                    abs(int(h) - 600) <= slack:
                return True
        return False

    def prepare(self, autoplay=True):
        self.start_mimbo(autoplay)
        time.sleep(1)
        self.focus()
        self.wait("the page sized to 848x600", self.page_sized, 60)
        resets = len(events(self.mimbo_log, "zoom-reset"))
        print("== the assistant reset the zoom (%d time) and sized the page: %s" %
              (resets, " ".join(lines(self.game_log, "page "))), flush=True)
        if resets != 1:
            raise Failure("%d zoom resets, wanted 1" % resets)
        self.shot()

    def stop(self):
        for p in (self.mimbo, self.browser_proc, self.server):
            if p is not None:
                p.stop()
        self.display.stop()


def moves_of(game_log, n):
    count, on = 0, False
    for l in lines(game_log):
        f = l.split()
        if len(f) >= 3 and f[0] == "game" and f[2] == "start":
            on = f[1] == str(n)
        elif on and f and f[0] == "move":
            count += 1
    return count


def play_games(run, games, short):
    """Per-game lines and the totals; True when every reading and drag held."""
    ok = True
    limit = 180 if short else 900
    start = game_started = time.monotonic()
    printed = 0
    next_shot = 0
    while printed < games:
        time.sleep(1)
        over = [l.split() for l in lines(run.game_log, "game ") if " over " in l]
        moves = len(lines(run.game_log, "move "))
        if moves >= next_shot:
            run.shot()
            next_shot = moves + 3
        while printed < len(over) and printed < games:
            n = printed + 1
            for _ in range(15):
                if any(e.split()[1] == str(n) for e in events(run.mimbo_log, "game ")):
                    break
                time.sleep(1)
            g = over[n - 1]
            counted = [e.split() for e in events(run.mimbo_log, "game ") if e.split()[1] == str(n)]
            r_score, r_tokens = (counted[0][3], counted[0][5]) if counted else ("-", "-")
            sys.stderr.write("\r%60s\r" % "")
            print("game %d score %s %s tokens %s %s moves %d" %
                  (n, g[4], r_score, g[6], r_tokens, moves_of(run.game_log, n)), flush=True)
            ok = ok and g[4] == r_score and g[6] == r_tokens
            printed = n
            game_started = time.monotonic()
        if printed >= games:
            break
        if not run.mimbo.running():
            print("\nbrowser demo: quarro-mimbo has ended; see %s/terminal.txt" % run.out,
                  file=sys.stderr)
            return False, time.monotonic() - start
        sys.stderr.write("\rgame %d/%d  move %d  %ds " % (printed + 1, games,
                                                          moves_of(run.game_log, printed + 1),
                                                          time.monotonic() - start))
        sys.stderr.flush()
        if time.monotonic() - game_started > limit:
            print("\nbrowser demo: game %d did not end within %d s" % (printed + 1, limit),
                  file=sys.stderr)
            return False, time.monotonic() - start
    run.shot()
    return ok, time.monotonic() - start


def drags_equal(run):
    made = [l[:l.index(" points")] for l in lines(run.game_log, "move ")]
    sent = events(run.mimbo_log, "move ")
    return made == sent and not lines(run.game_log, "refused ")


def check_three_games(run, check):
    """After three short games from the lobby: every portal page passed, and
    each game's reading and drags equal the page's log."""
    screens = {l.split()[1] for l in lines(run.game_log, "screen ")}
    for page in ("panel-a", "panel-b", "continue", "continue-game", "back-to-game"):
        check("auto-play passed %s" % page, page in screens)
    over = [l.split() for l in lines(run.game_log, "game ") if " over " in l]
    counted = [e.split() for e in events(run.mimbo_log, "game ")]
    check("three games played, three counted", len(over) >= 3 and len(counted) >= 3)
    check("every reading equals the page's",
          [(o[4], o[6]) for o in over[:3]] == [(c[3], c[5]) for c in counted[:3]])
    check("every drag equals the page's move", drags_equal(run))


def totals(run, games, secs):
    n = best = score_sum = tokens = moves = refused = 0
    current = 0
    for l in lines(run.game_log):
        f = l.split()
        if len(f) >= 3 and f[0] == "game" and f[2] == "start":
            current = int(f[1])
        elif len(f) >= 7 and f[0] == "game" and f[2] == "over" and int(f[1]) <= games:
            n += 1
            score_sum += int(f[4])
            tokens += int(f[6])
            best = max(best, int(f[4]))
        elif f and f[0] == "move" and current <= games:
            moves += 1
        elif f and f[0] == "refused" and current <= games:
            refused += 1
    counted = min(len(events(run.mimbo_log, "game ")), n)
    s = int(secs)
    line = ("games %d counted %d mean %.1f best %d tokens %d moves-per-game %.1f refused %d "
            "virtual %02d:%02d:%02d real %.1f" %
            (n, counted, score_sum / n if n else 0, best, tokens, moves / n if n else 0, refused,
             s // 3600, s // 60 % 60, s % 60, secs))
    return line, n == games and counted == games


def animation(run):
    frames = sorted(f for f in os.listdir(run.shots) if f.startswith("shot-"))
    if not frames:
        return
    step = (len(frames) + 15) // 16
    picked = frames[::step] + ([frames[-1]] if (len(frames) - 1) % step else [])
    subprocess.run(["convert", "-delay", "70", "-loop", "0"] +
                   [os.path.join(run.shots, f) for f in picked] +
                   ["-resize", "45%", "-colors", "48", "-layers", "Optimize",
                    os.path.join(run.out, "demo.gif")],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def demo(args):
    run = Run(args.browser, args.out, args.seed, args.short, wm=args.wm,
              display_scale=args.display_scale, color_profile=args.color_profile,
              anim=args.anim)
    try:
        run.open_browser()
        run.prepare()
        print("== auto-play on; playing %d game(s) in %s" % (args.games, args.browser), flush=True)
        ok, secs = play_games(run, args.games, args.short)
        line, complete = totals(run, args.games, secs)
        print(line, flush=True)
        with open(os.path.join(args.out, "totals.txt"), "w") as f:
            f.write(line + "\n")
        if not drags_equal(run):
            print("browser demo: the drags sent and the moves made differ", file=sys.stderr)
            ok = False
        ok = ok and complete
    finally:
        run.stop()
    animation(run)
    print("== screenshots in %s, animation %s/demo.gif, logs %s and %s" %
          (run.shots, args.out, run.game_log, run.mimbo_log), flush=True)
    return 0 if ok else 1


def e2e(args):
    run = Run(args.browser, args.out, 11, True, start_screen="lobby", wm=args.wm)
    checks = []

    def check(what, cond):
        checks.append((what, cond))
        print("%s: %s" % ("ok" if cond else "FAILED", what), flush=True)

    try:
        run.open_browser()
        run.prepare()
        # The lobby has no button: auto-play waits; the user opens the game.
        run.wait("auto-play on", lambda: events(run.mimbo_log, "autoplay on"), 20)
        time.sleep(4)
        check("nothing clicked on the lobby",
              not events(run.mimbo_log, "click ") and not events(run.mimbo_log, "move "))
        # The lobby's Quarro tile, centred at (250, 290) on the page, whose
        # 600 rows end at the window's bottom.
        height = int(re.search(r"HEIGHT=(\d+)",
                               run.x("getwindowgeometry", "--shell", run.window)).group(1))
        run.x("mousemove", "--window", run.window, "250", str(height - 600 + 290), "click", "1")
        run.wait("game 4 starts", lambda: "game 4 start seed 14" in lines(run.game_log), 300)
        check_three_games(run, check)
        # Pause, pressed while the game has the focus.
        run.focus()
        run.x("key", "Pause")
        run.wait("auto-play off", lambda: events(run.mimbo_log, "autoplay off"), 5)
        made = len(lines(run.game_log, "move "))
        time.sleep(3)
        check("Pause stops auto-play", len(lines(run.game_log, "move ")) == made)
        # Ctrl+C ends it cleanly.
        code = run.mimbo.stop(signal.SIGINT)
        check("Ctrl+C ends quarro-mimbo with 0", code == 0)
        # Auto-play again; then the browser goes away under it.
        run.start_mimbo()
        run.focus()
        run.wait("auto-play on again", lambda: len(events(run.mimbo_log, "autoplay on")) == 2, 60)
        made = len(lines(run.game_log, "move "))
        run.wait("a move", lambda: len(lines(run.game_log, "move ")) > made, 60)
        run.browser_proc.stop()
        run.wait("auto-play off after the browser closed",
                 lambda: len(events(run.mimbo_log, "autoplay off")) == 2, 10)
        time.sleep(1)
        check("Game Not Found once the browser is gone",
              events(run.mimbo_log, "status ")[-1] == "status Game Not Found")
    finally:
        run.shot("last")
        run.stop()
    failed = [w for w, c in checks if not c]
    print("== %d checks, %d failed" % (len(checks), len(failed)) +
          ("; logs in %s" % args.out if failed else ""))
    return 1 if failed else 0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_use(pid, seconds=60):
    """(CPU seconds, wall seconds) that the process pid takes over the next seconds."""
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return cpu_seconds(pid) - before, time.monotonic() - start


def measure(args):
    """CPU of quarro-mimbo watching a board for a minute, then the read bench."""
    run = Run(args.browser, args.out, args.seed, False, wm=args.wm)
    try:
        run.open_browser()
        run.prepare(autoplay=False)
        time.sleep(5)
        pid = run.mimbo.proc.pid
        used, secs = cpu_use(pid)
        print("quarro-mimbo watching the board: %.2f s of CPU in %.0f s: %.1f %% of one core" %
              (used, secs, 100 * used / secs), flush=True)
        # The user's other work in front, maximized: a page that changes
        # every half second, as news, mail and chat pages do.
        other = browsers.start_browser(PROGRAMS[args.browser], run.out, "other",
                                       (1280, 1024), OTHER_PAGE, run.env)
        deadline = time.monotonic() + 60
        window = None
        while window is None and time.monotonic() < deadline:
            found = run.x("search", "--onlyvisible", "--name", "Other work", check=False).split()
            window = found[0] if found else None
            time.sleep(0.5)
        if window is None:
            raise Failure("the other page did not show")
        run.x("windowsize", window, "100%", "100%", check=False)
        run.x("windowmove", window, "0", "0", check=False)
        run.x("windowactivate", "--sync", window, check=False)
        run.x("windowraise", window, check=False)
        time.sleep(5)
        run.shot("beside-other-work")
        beside, secs = cpu_use(pid)
        print("quarro-mimbo beside a maximized page that changes every half second: %.2f s of "
              "CPU in %.0f s: %.1f %% of one core (%.1f times the board's)" %
              (beside, secs, 100 * beside / secs, beside / used if used > 0 else 0), flush=True)
        other.stop()
        run.mimbo.stop(signal.SIGINT)
        bench = os.path.join(os.path.dirname(MIMBO), "quarro-mimbo-read-bench")
        subprocess.run([bench, "200"], env=run.env, check=False)
    finally:
        run.stop()
    return 0


def main():
    parser = argparse.ArgumentParser(prog="browser_play.py")
    parser.add_argument("mode", choices=["demo", "e2e", "measure"])
    parser.add_argument("--browser", choices=sorted(PROGRAMS), required=True)
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out")
    parser.add_argument("--wm", choices=sorted(WINDOW_MANAGERS))
    parser.add_argument("--display-scale", type=float, default=1.0)
    parser.add_argument("--color-profile")
    # How the page's game moves (&anim=); none: still pictures.
    parser.add_argument("--anim", choices=["none", "normal", "slow"], default="normal")
    args = parser.parse_args()
    if args.color_profile and args.browser != "chromium":
        parser.error("--color-profile is Chromium's")
    if args.games < 1 or args.seed < 0 or not 0.5 <= args.display_scale <= 3:
        parser.error("bad number")
    if missing_build(RELEASE_BUILD + " --target quarro-mimbo"):
        return 1
    # Without --out the logs and screenshots are kept only when something failed.
    tools = ("xdotool", "import", PROGRAMS[args.browser])
    if not os.environ.get("DISPLAY"):
        tools += ("Xvfb",) + tuple(a for a in WINDOW_MANAGERS.get(args.wm, []) if a[0] != "-")
    return browsers.run_mode(args, {"demo": demo, "e2e": e2e, "measure": measure},
                             "quarro-linux-", tools)


if __name__ == "__main__":
    sys.exit(main())
