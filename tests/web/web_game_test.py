#!/usr/bin/env python3
"""scripts/web-game against the requests it must refuse, on loopback: a POST
from another origin, a body announced and never sent, and the tag on each
line of the log. Serves a folder of its own, so it needs no web build."""

import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
IDLE = 1.0  # the server's idle timeout in this test, in seconds


def request(port, head, body=b""):
    """Sends one raw request; the response's status code, or None when the
    server closed the connection without one."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(head.encode() + b"\r\n" + body)
        reply = b""
        while b"\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                return None
            reply += chunk
    return int(reply.split(b" ", 2)[1])


def post(port, body, origin=None, path="/log?page=t1"):
    head = "POST %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: %d\r\n" % (
        path, port, len(body))
    if origin is not None:
        head += "Origin: %s\r\n" % origin
    return request(port, head, body)


class WebGameServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="web-game-test-")
        with open(os.path.join(cls.dir.name, "index.html"), "w") as f:
            f.write("<html></html>\n")
        cls.log = os.path.join(cls.dir.name, "game.log")
        cls.server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "scripts", "web-game"), "--port", "0", "--log",
             cls.log, "--root", cls.dir.name, "--idle-timeout", str(IDLE)],
            stdout=subprocess.PIPE)
        address = cls.server.stdout.readline().decode().strip()
        cls.port = int(address.rsplit(":", 1)[1].rstrip("/"))
        cls.origin = "http://127.0.0.1:%d" % cls.port

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=10)
        cls.dir.cleanup()

    def log_lines(self):
        with open(self.log, "rb") as f:
            return f.read().decode().splitlines()

    def test_only_the_pages_own_origin_may_write_the_log(self):
        cases = [
            # (what, origin, status wanted)
            ("the page's own origin", self.origin, 204),
            ("the same server by name", "http://localhost:%d" % self.port, 204),
            ("another site", "http://example.org", 403),
            ("another port of this host", "http://127.0.0.1:%d" % (self.port + 1), 403),
            ("a rebound name", "http://evil.example:%d" % self.port, 403),
            ("https on the same port", "https://127.0.0.1:%d" % self.port, 403),
            ("an opaque origin", "null", 403),
            ("no origin at all", None, 403),
        ]
        for what, origin, status in cases:
            with self.subTest(what):
                before = self.log_lines()
                line = "game 9 over score 999 tokens 99 (%s)" % what
                self.assertEqual(post(self.port, line.encode() + b"\n", origin), status)
                written = self.log_lines()[len(before):]
                self.assertEqual(written, ["t1 " + line] if status == 204 else [])

    def test_each_line_carries_the_tag_of_its_page(self):
        cases = [
            # (what, path, body, lines wanted)
            ("two lines of one page", "/log?page=ab12", b"move 1 2\nmove 3 4\n",
             ["ab12 move 1 2", "ab12 move 3 4"]),
            ("another page's line", "/log?page=zz9", b"page 848x600",
             ["zz9 page 848x600"]),
            ("a page with no tag", "/log", b"screen lobby\n", ["- screen lobby"]),
            ("a tag that is no word", "/log?page=a%20b%0Afake", b"screen board\n",
             ["- screen board"]),
            ("a tag among other parameters", "/log?seed=3&page=Q-7_x", b"game 1 start\n",
             ["Q-7_x game 1 start"]),
        ]
        for what, path, body, wanted in cases:
            with self.subTest(what):
                before = self.log_lines()
                self.assertEqual(post(self.port, body, self.origin, path), 204)
                self.assertEqual(self.log_lines()[len(before):], wanted)

    def test_a_stalled_body_lets_its_connection_go(self):
        before = self.log_lines()
        stalled = []
        for sent in (b"", b"move 5 "):  # nothing, then half a body
            s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
            s.sendall(("POST /log?page=st HTTP/1.1\r\nHost: x\r\nOrigin: %s\r\n"
                       "Content-Length: 100\r\n\r\n" % self.origin).encode() + sent)
            stalled.append((s, time.monotonic()))
        # Meanwhile the server answers others.
        self.assertEqual(post(self.port, b"move 7 8\n", self.origin), 204)
        for s, start in stalled:
            with s:
                # The server closes the connection once it has been idle, and
                # its thread is free again.
                self.assertEqual(s.recv(4096), b"")
                waited = time.monotonic() - start
                self.assertGreaterEqual(waited, IDLE * 0.9)
                self.assertLess(waited, IDLE + 5)
        self.assertEqual(self.log_lines()[len(before):], ["t1 move 7 8"],
                         "nothing of a body that never came is written")


if __name__ == "__main__":
    unittest.main(verbosity=2)
