# SPDX-License-Identifier: GPL-3.0-or-later
"""Tessel tried as a person would: a real X server (Xvfb), a window manager
(openbox), the simulator on a free loopback address and the real program,
driven with xdotool key and mouse events. With accessibility, a session bus
and the AT-SPI registry are started too, so that pyatspi reads what a screen
reader would.

Every process started here is stopped again by Session.close(), in the
reverse order of starting. Tools that are missing make the caller skip
(MissingTool), never fail.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ICC_FOLDERS = ["/usr/share/color/icc/colord", "/usr/share/color/icc/ghostscript"]


class MissingTool(Exception):
    """A program or package the session needs is not installed."""


def need(tool, package):
    path = shutil.which(tool)
    if not path:
        raise MissingTool(f"needs {tool} (package {package})")
    return path


def find_icc(name):
    for folder in ICC_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise MissingTool(f"needs {name} (packages colord-data, icc-profiles-free)")


def wait_until(predicate, timeout=15.0, step=0.1, what="a condition"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


class Session:
    """One desktop: X server, window manager, optional accessibility bus,
    simulator and the tessel program, all with folders of their own."""

    def __init__(self, bindir, language="en", accessibility=False, seed=()):
        self.bindir = bindir
        self.language = language
        self.accessibility = accessibility
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="tessel-desktop-")
        self.env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("DBUS_", "AT_SPI", "QT_", "XDG_", "WAYLAND", "DISPLAY", "LANG", "LC_"))
        }
        locale = "ja_JP.UTF-8" if language == "ja" else "en_US.UTF-8"
        self.env.update(
            {
                "LANG": locale,
                "LC_ALL": locale,
                "LANGUAGE": language,
                "HOME": self.home,
                "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
                "XDG_DATA_HOME": os.path.join(self.home, "data"),
                "QT_QPA_PLATFORM": "xcb",
                "NO_AT_BRIDGE": "0" if accessibility else "1",
            }
        )
        for key in ("XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        self.seed = list(seed)
        self.address = None
        self.tessel = None

    # --- starting and stopping ---------------------------------------------

    def start(self):
        try:
            self._start_display()
            self._start_window_manager()
            if self.accessibility:
                self._start_accessibility_bus()
            self.address = self.start_simulator()
            for path, kind, comment in self.seed:
                self.ctl("add", path, "--kind", kind, "--comment", comment)
        except BaseException:
            self.close()
            raise
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(
            argv,
            env=kwargs.pop("env", self.env),
            stdin=subprocess.DEVNULL,
            stdout=kwargs.pop("stdout", subprocess.DEVNULL),
            stderr=kwargs.pop("stderr", subprocess.DEVNULL),
            start_new_session=True,
            **kwargs,
        )
        self.processes.append(process)
        return process

    def _start_display(self):
        xvfb = need("Xvfb", "xvfb")
        need("xdotool", "xdotool")
        read, write = os.pipe()
        self._spawn(
            [xvfb, "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
            pass_fds=(write,),
        )
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not name its display")
        self.env["DISPLAY"] = ":" + number.decode()

    def _start_window_manager(self):
        openbox = need("openbox", "openbox")
        need("wmctrl", "wmctrl")
        path = os.path.join(self.home, "openbox.log")
        # A window manager that finds the new display not yet open to it
        # ends at once; it is started again, a few times at most.
        for attempt in range(3):
            with open(path, "wb") as log:
                wm = self._spawn([openbox, "--sm-disable"], stdout=log, stderr=log)

            def running():
                return wm.poll() is not None or self._wm_running()

            wait_until(running, what="openbox")
            if wm.poll() is None:
                return
            time.sleep(0.5)
        with open(path, errors="replace") as text:
            raise AssertionError(f"openbox ended: {text.read()}")

    def _wm_running(self):
        # wmctrl names the window manager once it has taken the screen.
        out = subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "Name:" in out.stdout

    def _start_accessibility_bus(self):
        need("dbus-daemon", "dbus")
        need("dbus-send", "dbus")
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            raise MissingTool("needs at-spi-bus-launcher (package at-spi2-core)")
        try:
            import pyatspi  # noqa: F401
        except ImportError as error:
            raise MissingTool(f"needs pyatspi (package python3-pyatspi): {error}")
        bus = self._spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE,
        )
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise AssertionError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        self._spawn([launcher, "--launch-immediately"])

        # A program that starts before the launcher has its name finds no
        # accessibility bus and never registers.
        def bus_answers():
            answer = subprocess.run(
                [
                    "dbus-send",
                    "--session",
                    "--print-reply",
                    "--dest=org.a11y.Bus",
                    "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress",
                ],
                env=self.env,
                capture_output=True,
                text=True,
            )
            return answer.returncode == 0 and "unix:" in answer.stdout

        wait_until(bus_answers, what="the accessibility bus")
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"

    def start_simulator(self, *faults):
        """Another simulated printer, with the simulator's fault options;
        its address."""
        store = tempfile.mkdtemp(prefix="store-", dir=self.home)
        sim = self._spawn(
            [
                os.path.join(self.bindir, "tessel-printer-sim"),
                "--store",
                store,
                "--address",
                "auto",
                "--model",
                "Sim Two",
                *faults,
            ],
            stdout=subprocess.PIPE,
        )
        line = sim.stdout.readline().decode()
        if "ready on" not in line:
            raise AssertionError(f"the simulator did not start: {line!r}")
        return line.rsplit(" ", 1)[1].strip().rsplit(":", 1)[0]

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
            if process.stdout:
                process.stdout.close()
        self.processes.clear()
        shutil.rmtree(self.home, ignore_errors=True)

    # --- the programs -------------------------------------------------------

    def ctl(self, *args):
        result = subprocess.run(
            [os.path.join(self.bindir, "tesselctl"), "-p", self.address, *args],
            env=self.env,
            capture_output=True,
            text=True,
            timeout=60,
        )
        if result.returncode != 0:
            raise AssertionError(f"tesselctl {' '.join(args)} failed: {result.stderr}")
        return result.stdout

    def write_preferences(self, printer=True, extra=None):
        lines = ["[General]", "DiscoveryAddress=127.0.0.1", "DiscoveryPort=9"]
        if printer:
            lines += ["ConnectType=1", f"ConnectInfoAddress={self.address}"]
        for key, value in (extra or {}).items():
            lines.append(f"{key}={value}")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "org.tessel.Tessel.ini"), "w") as prefs:
            prefs.write("\n".join(lines) + "\n")

    def preferences(self):
        values = {}
        path = os.path.join(self.env["XDG_CONFIG_HOME"], "org.tessel.Tessel.ini")
        with open(path) as prefs:
            for line in prefs:
                if "=" in line:
                    key, value = line.rstrip("\n").split("=", 1)
                    values[key] = value
        return values

    def start_tessel(self, *args):
        self.tessel = self._spawn(
            [os.path.join(self.bindir, "tessel"), *args],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
        )
        return self.tessel

    def start_handoff(self, *files):
        """A second launch with files, as a profiling application makes it:
        it hands them to the running program and ends."""
        return subprocess.run([os.path.join(self.bindir, "tessel"), *files], env=self.env, timeout=30)

    def quit_tessel(self):
        if self.tessel and self.tessel.poll() is None:
            subprocess.run([os.path.join(self.bindir, "tessel"), "--quit"], env=self.env, timeout=30)
            try:
                self.tessel.wait(15)
            except subprocess.TimeoutExpired:
                # close() ends it; the caller's check has said what went wrong.
                pass

    # --- the X server -------------------------------------------------------

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)}: {result.stderr}")
        return result.stdout.strip()

    def windows(self):
        out = self.xdotool("search", "--onlyvisible", "--class", "tessel", check=False)
        return [w for w in out.split() if w]

    def window_name(self, window):
        return self.xdotool("getwindowname", window, check=False)

    def await_window(self, contains, timeout=20.0):
        def found():
            for window in self.windows():
                if contains in self.window_name(window):
                    return window
            return None

        return wait_until(found, timeout, what=f"a window named like {contains!r}")

    def active_window_name(self):
        window = self.xdotool("getactivewindow", check=False)
        return self.window_name(window) if window else ""

    def type_text(self, text):
        # Typed into whatever has the keyboard: no window is named.
        self.xdotool("type", "--delay", "40", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)
