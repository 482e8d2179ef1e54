"""What the browser tests and the browser demo share: the X display (an Xvfb
of their own, with a window manager when asked), the page server, and
Chromium or Firefox ESR started with a fresh profile on a closed network."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PAGE = os.path.join(ROOT, "build", "web", "quarro", "index.html")
WEB_BUILD = "cmake --preset web && cmake --build --preset web"
TITLE = "Quarro - Puzzle Portal"


class Failure(Exception):
    pass


def missing_build(builds):
    """The first (path, how to build it) whose path is not there, said as a
    line; None when every one is."""
    for path, how in builds:
        if not os.path.exists(path):
            return "%s is missing; build it: %s" % (path, how)
    return None


def run_mode(args, modes, prefix, tools):
    """Runs modes[args.mode](args) once every tool is installed, with args.out
    made a fresh folder (a temporary one without --out, kept only when
    something failed); a Failure is said with where the logs are. Returns the
    exit code."""
    for tool in tools:
        if shutil.which(tool) is None:
            print("%s is not installed" % tool, file=sys.stderr)
            return 1
    temporary = args.out is None
    args.out = os.path.abspath(args.out or tempfile.mkdtemp(prefix=prefix))
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    try:
        code = modes[args.mode](args)
    except Failure as e:
        print("\nFAILED: %s; logs and screenshots in %s" % (e, args.out), file=sys.stderr)
        return 1
    if code == 0 and temporary:
        shutil.rmtree(args.out, ignore_errors=True)
    return code


class Process:
    """A child in a process group of its own, so that it goes with its children."""

    def __init__(self, args, env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL):
        self.proc = subprocess.Popen(args, env=env, stdout=stdout, stderr=stderr,
                                     start_new_session=True)

    def running(self):
        return self.proc.poll() is None

    def send(self, sig):
        if self.running():
            os.killpg(self.proc.pid, sig)

    def stop(self, sig=signal.SIGTERM, timeout=10):
        if self.running():
            self.send(sig)
            try:
                self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.send(signal.SIGKILL)
                self.proc.wait()
        return self.proc.returncode

FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "startup.homepage_override_url": "",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.dataSubmissionPolicyBypassNotification": True,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.auto": False,
    "app.update.enabled": False,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "browser.newtabpage.enabled": False,
    "browser.translations.automaticallyPopup": False,
    "browser.translations.enable": False,
    "toolkit.startup.max_resumed_crashes": -1,
}


def start_xvfb(screen):
    """An Xvfb on a display number it picks itself: (process, ":N"), or None
    for the process when it did not start."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen + "x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        proc.kill()
        proc.wait()
        return None, None
    return proc, ":" + number.decode()


# Window managers, as a desktop session starts them. xfwm4 keeps its settings
# in xfconf, which it reaches over a session bus.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
}


class Display:
    """DISPLAY when set (you watch) and own is false; otherwise an Xvfb of our
    own with a screen of that size ("WxH"), with the window manager wm when
    one is named (its messages in log_dir)."""

    def __init__(self, screen, wm=None, log_dir=None, own=False):
        self.proc = None
        self.wm = None
        if os.environ.get("DISPLAY") and not own:
            self.name = os.environ["DISPLAY"]
            return
        self.proc, self.name = start_xvfb(screen)
        if self.proc is None:
            raise Failure("Xvfb did not start")
        if wm is None:
            return
        env = dict(os.environ, DISPLAY=self.name)
        # Once in a dozen starts openbox left at once, with nothing said: a
        # second start is given.
        for attempt in (1, 2):
            self.wm = Process(WINDOW_MANAGERS[wm], env,
                              stderr=open(os.path.join(log_dir, wm + ".log"), "a"))
            # Up once it manages the screen: it then says how many desktops.
            deadline = time.monotonic() + 20
            while subprocess.run(["xdotool", "get_num_desktops"], env=env,
                                 capture_output=True).returncode != 0:
                if not self.wm.running() or time.monotonic() > deadline:
                    break
                time.sleep(0.2)
            else:
                return
            code = self.wm.stop()
            print("%s did not start (attempt %d, exit %s)" % (wm, attempt, code), flush=True)
        self.wm = None
        self.stop()  # nothing else will: the run never started
        raise Failure("%s did not start; its log: %s.log" % (wm, wm))

    def stop(self):
        if self.wm is not None:
            self.wm.stop()
            self.wm = None
        if self.proc is not None:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None


class PageServer:
    """scripts/web-game on a free port of loopback, the page's log lines going
    to log_path; url is the page's address."""

    def __init__(self, log_path, env=None):
        self.proc = Process([os.path.join(ROOT, "scripts", "web-game"), "--port", "0", "--log",
                             log_path], env if env is not None else os.environ,
                            stdout=subprocess.PIPE)
        self.url = self.proc.proc.stdout.readline().strip().decode()
        if not re.fullmatch(r"http://127\.0\.0\.1:\d+/", self.url):
            self.proc.stop(signal.SIGKILL)
            raise Failure("scripts/web-game's first line is not the page's address: %r" % self.url)

    def stop(self):
        """As Ctrl+C does; False when it did not end on it within 10 s."""
        return self.proc.stop(signal.SIGINT) != -signal.SIGKILL


def start_browser(program, work, name, size, url, env, scale=None, prefs=None,
                  color_profile=None):
    """program ("chromium" or "firefox-esr") showing url with the fresh profile
    work/NAME-profile, its messages in work/NAME.log (browser_command says the
    rest): a Process. color_profile: Chromium colour-manages the page to that
    display profile (display-p3-d65...)."""
    profile = os.path.join(work, name + "-profile")
    shutil.rmtree(profile, ignore_errors=True)
    os.makedirs(profile)
    args = browser_command(program, profile, size, url, scale=scale, prefs=prefs)
    if color_profile:
        # Chromium colour-manages the page only when it composites with GL:
        # GL on SwiftShader, to the display profile given.
        args = [a for a in args if a != "--disable-gpu"]
        args[1:1] = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--force-color-profile=" + color_profile]
    return Process(args, env, stderr=open(os.path.join(work, name + ".log"), "w"))


def wait_window(env, browser, timeout, ready=None):
    """The first visible window titled TITLE once ready() holds too (when
    given); None when the browser (a Process) ended or timeout s passed."""
    deadline = time.monotonic() + timeout
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env,
                               capture_output=True, text=True).stdout.split()
        if found and (ready is None or ready()):
            return found[0]
        if not browser.running() or time.monotonic() > deadline:
            return None
        time.sleep(0.5)


def browser_command(program, profile, size, url, scale=None, prefs=None):
    """The command line that opens url in program ("chromium" or "firefox-esr")
    with the fresh profile folder profile, its window size (w, h) in pixels at
    100 %, and the display scale scale (1.25, 1.5...; None or 1: none), as a
    laptop's display scale reaches the browser: Chromium's device scale factor,
    Firefox's device pixels per CSS pixel."""
    w, h = size
    if program == "chromium":
        # Chromium's sandbox refuses root: --no-sandbox only then. --test-type
        # keeps Chromium from laying its info bar about that flag over the
        # page's top rows. The network is closed: nothing to fetch.
        # /dev/shm is small in containers.
        args = ["chromium", "--user-data-dir=" + profile, "--test-type", "--disable-gpu",
                "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-quic", "--disable-features=Translate",
                "--password-store=basic", "--disable-dev-shm-usage", "--window-position=0,0"]
        if scale is not None:
            args.append("--force-device-scale-factor=%g" % scale)
        args += ["--window-size=%d,%d" % (w, h), url]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        return args
    prefs = dict(FIREFOX_PREFS, **(prefs or {}))
    if scale is not None and scale != 1:
        # A string preference in Firefox.
        prefs["layout.css.devPixelsPerPx"] = "%g" % scale
    with open(os.path.join(profile, "user.js"), "w") as f:
        for key, value in prefs.items():
            v = ("true" if value else "false") if isinstance(value, bool) else (
                str(value) if isinstance(value, int) else '"%s"' % value)
            f.write('user_pref("%s", %s);\n' % (key, v))
    return ["firefox-esr", "-profile", profile, "-no-remote", "-width", str(w), "-height", str(h),
            url]
