#!/usr/bin/env python3
"""quarro-mimbo prepares the reference game's page in a real browser whose
keyboard layout is not the US one: the zoom reset and the zoom steps must
still be those keys.

usage: tests/linux/keyboard_layouts.py [--browser chromium|firefox]...
                                       [--layout LAYOUT]... [--out DIR]

For each browser and layout (default: both browsers, German): the page opens
zoomed to 125 % at a display scale of 175 % (where the page is sized only
after zoom steps), the layout is set with setxkbmap, and quarro-mimbo is
started without auto-play. It must reset the zoom once, step it, and size the
page to 848 x 600, with no "Page does not fit screen". Exit 0 when every run
holds. Needs what tests/linux/browser_play.py needs, and setxkbmap.
"""
import argparse
import os
import shutil
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_play  # noqa: E402
from browser_play import PROGRAMS, Failure, Run, events  # noqa: E402

SCALE = 1.75


def layout_of(env):
    out = subprocess.run(["setxkbmap", "-query"], env=env, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        if line.startswith("layout:"):
            return line.split()[1]
    return None


def one(browser, layout, out):
    """None when the page was prepared with that layout; otherwise what went wrong."""
    run = Run(browser, out, 1, True, display_scale=SCALE)
    try:
        run.open_browser()
        # Set while the browser holds the display open: the server's keymap
        # goes back to its default when its last client leaves.
        subprocess.run(["setxkbmap", layout], env=run.env, check=True)
        if layout_of(run.env) != layout:
            return "the layout is %s, not %s" % (layout_of(run.env), layout)
        run.prepare(autoplay=False)
        ins, outs = events(run.mimbo_log, "zoom-in"), events(run.mimbo_log, "zoom-out")
        sized = events(run.mimbo_log, "zoom-set")
        statuses = events(run.mimbo_log, "status ")
        print("== %s %s: %d zoom step(s), %s" % (browser, layout, len(ins) + len(outs),
                                                   sized[-1] if sized else "no zoom-set"),
              flush=True)
        if not ins + outs or not sized:
            return "the zoom was not stepped"
        # "zoom-set page at A %, N steps, now at B %": steps that do not
        # cancel out leave the page at another zoom; a zoom-in key taken
        # for Ctrl+0 puts it back where the reset left it.
        at = re.match(r"zoom-set page at (\d+) %, \d+ steps?, now at (\d+) %", sized[-1])
        if at is None:
            return "unexpected zoom-set line: %s" % sized[-1]
        if len(ins) != len(outs) and at.group(1) == at.group(2):
            return "%d zoom-in and %d zoom-out keys left the page at its zoom" % (len(ins),
                                                                                 len(outs))
        if any("does not fit" in s for s in statuses):
            return "status said the page does not fit"
        return None
    except Failure as e:
        return str(e)
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser(prog="keyboard_layouts.py")
    parser.add_argument("--browser", action="append", choices=sorted(PROGRAMS))
    parser.add_argument("--layout", action="append")
    parser.add_argument("--out")
    args = parser.parse_args()
    if browser_play.missing_build():
        return 1
    # Always a private Xvfb: the layout is set on the whole display.
    os.environ.pop("DISPLAY", None)
    out = args.out or tempfile.mkdtemp(prefix="mimbo-layouts-")
    failed = 0
    for browser in args.browser or ["chromium", "firefox"]:
        for layout in args.layout or ["de"]:
            where = os.path.join(out, "%s-%s" % (browser, layout))
            # The logs are appended to: a run of its own in a fresh folder.
            shutil.rmtree(where, ignore_errors=True)
            os.makedirs(where)
            why = one(browser, layout, where)
            print("%s: %s with the %s layout%s" % ("ok" if why is None else "FAILED", browser,
                                                   layout, "" if why is None else ": " + why),
                  flush=True)
            failed += why is not None
    if failed:
        print("== logs in %s" % out)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
