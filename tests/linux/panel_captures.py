#!/usr/bin/env python3
"""End panels as real Chromium shows them in play at a display scale, cut
small for the reader's tests (screen/testdata/panels).

usage: tests/linux/panel_captures.py --display-scale F [--seed S] [--games N]
                                     [--first-id ID] --out DIR

quarro-mimbo plays short games in Chromium at display scale F, as
`scripts/demo --browser chromium --display-scale F --short` does. At each
game's end it is held (SIGSTOP) while the panel settles, X's screen is saved,
and it is let go. Each screenshot is cut around the panel's anchor (found by
`mimbo read`): from 196 page pixels left of it and 183 above to 20 right and
below, which holds the score, the tokens and the anchor. The cuts go to
DIR/ID.bmp, ID counting up from --first-id, and one line per game is printed:
`ID score S tokens T panel-a|panel-b`, the numbers from the page's log.

Needs build/web/quarro/index.html (web preset), quarro-mimbo and mimbo
(native-release preset).
"""
import argparse
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_play  # noqa: E402
from browsers import ROOT  # noqa: E402

MIMBO_TOOL = os.path.join(ROOT, "build", "native-release", "tools", "mimbo", "mimbo")
# Long enough for the panel to slide in and its numbers to stand.
SETTLE = 2.5


def page_scale(mimbo_log):
    """The page scale the zoom steps left, from quarro-mimbo's log."""
    scale = None
    for line in browser_play.read_lines(mimbo_log):
        m = re.search(r"zoom-set .* now at (\d+) %", line)
        if m:
            scale = int(m.group(1)) / 100.0
    return scale or 1.0


def cut(shot, scale, out):
    """The panel's part of a screenshot; False when no panel is read in it."""
    full = shot + ".bmp"
    subprocess.run(["convert", shot, "BMP3:" + full], check=True)
    read = subprocess.run([MIMBO_TOOL, "read", full], capture_output=True, text=True).stdout
    os.remove(full)
    m = re.match(r"state ([12]) anchor (\d+) (\d+)", read)
    if not m:
        return False
    x, y = int(m.group(2)), int(m.group(3))
    left, top = math.floor(x - 196 * scale), math.floor(y - 183 * scale)
    right, bottom = math.ceil(x + 20 * scale), math.ceil(y + 20 * scale)
    subprocess.run(["convert", shot, "-crop",
                    "%dx%d+%d+%d" % (right - left + 1, bottom - top + 1, left, top), "+repage",
                    "BMP3:" + out], check=True)
    return True


def main():
    parser = argparse.ArgumentParser(prog="panel_captures.py")
    parser.add_argument("--display-scale", type=float, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--games", type=int, default=3)
    parser.add_argument("--first-id", type=int, default=1)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="panel-captures-")
    run = browser_play.Run("chromium", work, args.seed, True, display_scale=args.display_scale)
    ok = True
    try:
        run.open_browser()
        run.prepare()
        scale = page_scale(run.mimbo_log)
        seen = 0
        deadline = time.monotonic() + 90 * args.games
        while seen < args.games:
            if time.monotonic() > deadline or not run.mimbo.running():
                print("panel captures: %d of %d games ended; see %s" % (seen, args.games, work),
                      file=sys.stderr)
                ok = False
                break
            over = [l.split() for l in browser_play.lines(run.game_log, "game ") if " over " in l]
            if len(over) <= seen:
                time.sleep(0.05)
                continue
            run.mimbo.send(signal.SIGSTOP)
            try:
                time.sleep(SETTLE)
                shot = os.path.join(work, "game-%d.png" % (seen + 1))
                subprocess.run(["import", "-window", "root", shot], env=run.env, check=True)
            finally:
                run.mimbo.send(signal.SIGCONT)
            screens = browser_play.lines(run.game_log, "screen ")
            panel = screens[-1].split()[1] if screens else "?"
            ident = args.first_id + seen
            g = over[seen]
            if cut(shot, scale, os.path.join(args.out, "%d.bmp" % ident)):
                print("%d score %s tokens %s %s" % (ident, g[4], g[6], panel), flush=True)
            else:
                print("panel captures: no panel read in %s" % shot, file=sys.stderr)
                ok = False
            seen += 1
    finally:
        run.stop()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
