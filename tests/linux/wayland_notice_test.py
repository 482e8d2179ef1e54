#!/usr/bin/env python3
"""quarro-mimbo in a (pretended) Wayland session says once, on stderr and in
its log, what it can see and how to start the browser where it can; outside
one it says nothing of it. Runs on an Xvfb of its own.

usage: tests/linux/wayland_notice_test.py PATH-TO-quarro-mimbo"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import browsers  # noqa: E402

MIMBO = None
NOTICE = "This is a Wayland session"


class WaylandNotice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, cls.display = browsers.start_xvfb("640x480")
        if cls.xvfb is None:
            raise unittest.SkipTest("Xvfb did not start")

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def run_mimbo(self, session):
        with tempfile.TemporaryDirectory(prefix="wayland-notice-") as work:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "WINDOWID")}
            env.update(session, DISPLAY=self.display, XDG_CONFIG_HOME=work)
            log = os.path.join(work, "mimbo.log")
            # Long enough to look for the game a few times.
            done = subprocess.run([MIMBO, "--log", log, "--minutes", "0.03"], env=env,
                                  capture_output=True, text=True, timeout=60)
            with open(log) as f:
                logged = [l.split(" ", 2)[2] for l in f.read().splitlines()]
        return done, logged

    def test_said_once_in_a_wayland_session_and_never_outside(self):
        cases = [
            ("session type", {"XDG_SESSION_TYPE": "wayland"}, True),
            ("Wayland display", {"WAYLAND_DISPLAY": "wayland-0"}, True),
            ("both", {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "wayland-0"}, True),
            ("an X11 session", {"XDG_SESSION_TYPE": "x11"}, False),
            ("nothing set", {}, False),
        ]
        for what, session, told in cases:
            with self.subTest(what):
                done, logged = self.run_mimbo(session)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr.count(NOTICE), 1 if told else 0, done.stderr)
                self.assertEqual(done.stdout.count(NOTICE), 0, done.stdout)
                said = [l for l in logged if l.startswith("wayland ")]
                self.assertEqual(len(said), 1 if told else 0, logged)
                if told:
                    for words in ("X11 windows (XWayland)", "MOZ_ENABLE_WAYLAND=0",
                                  "--ozone-platform=x11"):
                        self.assertIn(words, said[0])
                        self.assertIn(words, done.stderr)
                # It went on looking, and found nothing, as it would.
                self.assertIn("status Game Not Found", logged)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    MIMBO = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
