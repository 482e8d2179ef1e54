"""What the browser tests share: an Xvfb of their own, and Chromium or Firefox
ESR started with a fresh profile on a closed network."""

import os
import subprocess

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
