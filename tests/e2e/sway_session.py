"""A Wayland session for the tests: headless sway with XWayland, run as an unprivileged user
(sway refuses root), with or without the desktop portal, and the program started in it."""

import glob
import io
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from harness import (BUTTON_HALF_WIDTH, FRAME_INSET, STRIP_HEIGHT, TOOLBAR_LEFT, TOOLBAR_WIDTH,
                     as_runner, copy_program, give_to_runner, make_busy_picture, wait_for)
BUILD = os.environ.get("TESSORA_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
CAPTURE_ONCE = os.path.join(BUILD, "bench", "capture_once")
DMABUF_HINT = os.environ.get("SCREENCOPY_DMABUF_HINT", os.path.join(BUILD, "tests", "libscreencopy_dmabuf_hint.so"))
SCREEN = (1280, 720)
# What the portal needs besides sway: the frontend, the wlroots backend (which shoots with grim
# and will not start without PipeWire) and the gtk backend, the default for the permission check.
PORTAL_PARTS = ["/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr",
                "/usr/libexec/xdg-desktop-portal-gtk", "/usr/bin/pipewire", "/usr/bin/grim",
                "/usr/bin/dbus-run-session"]


class Sway:
    """Headless sway with XWayland, as the unprivileged user, in a runtime folder of its own,
    showing a desktop picture. With portal, in a D-Bus session of its own with PipeWire, where
    the portal starts on demand for sway's desktop. Everything runs in one process group, ended
    as a whole."""

    def __init__(self, portal):
        self.runtime = tempfile.mkdtemp(prefix="tessora-sway-")
        give_to_runner(self.runtime)
        self.pictures = [os.path.join(self.runtime, f"desktop{i}.png") for i in (1, 2)]
        for seed, path in enumerate(self.pictures):
            make_busy_picture(path, *SCREEN, seed=seed + 11)
            give_to_runner(path)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"xwayland enable\n"
                    f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]}\n"
                    f"output * bg {self.pictures[0]} center\n"
                    # The one rule a tiling compositor needs: the frame floats where it is put.
                    f"for_window [class=\"^Tessora$\"] floating enable\n"
                    # The portal, started by the bus, must find this session; then the X display
                    # XWayland got is written down for the test.
                    "exec sh -c 'dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP"
                    " 2>/dev/null; echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/display\"'\n")
        self.log_path = os.path.join(self.runtime, "sway.log")
        self.env = {"HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin",
                    "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "XDG_CURRENT_DESKTOP": "sway"}
        # The wlroots portal shares one output without asking (its default would try a chooser
        # program, and pick any output when none is installed).
        portal_config = os.path.join(self.runtime, ".config", "xdg-desktop-portal-wlr")
        os.makedirs(portal_config)
        with open(os.path.join(portal_config, "config"), "w") as f:
            f.write("[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n")
        give_to_runner(os.path.join(self.runtime, ".config"), portal_config, os.path.join(portal_config, "config"))
        command = ["sway", "-c", config]
        if portal:
            # PipeWire, and once it listens the session manager that links a screen cast's
            # stream to its reader.
            session = ("pipewire & "
                       "(until [ -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.1; done; exec wireplumber) & "
                       "exec \"$@\"")
            command = ["dbus-run-session", "--", "sh", "-c", session, "session"] + command
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(as_runner(command, self.env), stdout=log, stderr=subprocess.STDOUT,
                                         start_new_session=True)

    def wait_ready(self, timeout=30):
        """The X display of XWayland, or None when sway could not start."""
        display_file = os.path.join(self.runtime, "display")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return None
            display = ""
            if os.path.exists(display_file):
                with open(display_file) as f:
                    display = f.read().strip()
            if display:
                self.display = display
                self.wayland = next(n for n in os.listdir(self.runtime) if re.fullmatch(r"wayland-\d+", n))
                return self.display
            time.sleep(0.1)
        return None

    def error(self):
        with open(self.log_path) as f:
            return f.read().strip().splitlines()[-3:]

    def session_env(self):
        env = dict(self.env, DISPLAY=self.display, WAYLAND_DISPLAY=self.wayland, XDG_SESSION_TYPE="wayland")
        bus = self.bus_address()
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        return env

    def bus_address(self):
        """The session bus that dbus-run-session made, as sway's own environment has it."""
        sway = subprocess.run(["pgrep", "-g", str(self.proc.pid), "-x", "sway"], capture_output=True, text=True)
        for pid in sway.stdout.split():
            with open(f"/proc/{pid}/environ", "rb") as f:
                for entry in f.read().split(b"\0"):
                    if entry.startswith(b"DBUS_SESSION_BUS_ADDRESS="):
                        return entry.split(b"=", 1)[1].decode()
        return None

    def run(self, command, **kw):
        return subprocess.run(as_runner(command, self.session_env()), capture_output=True, text=True,
                              timeout=60, **kw)

    def grim(self, x, y, w, h):
        """The region as grim reads it from the compositor (screencopy), independently of us."""
        png = subprocess.run(as_runner(["grim", "-g", f"{x},{y} {w}x{h}", "-"], self.session_env()),
                             capture_output=True, timeout=60, check=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def swaymsg(self, *arguments):
        socket = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))[0]
        result = subprocess.run(as_runner(["swaymsg", "-s", socket, *arguments], self.session_env()),
                                capture_output=True, text=True, timeout=60)
        assert result.returncode == 0, result.stdout + result.stderr
        return result.stdout

    def windows(self):
        """Every window as sway holds it, tiled first, then floating ones from the bottom up (the
        order sway draws them in)."""
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.swaymsg("-t", "get_tree")))
        return found

    def show_desktop(self, index):
        self.swaymsg(f"output * bg {self.pictures[index]} center")

    def root_size(self):
        out = self.run(["xwininfo", "-root"]).stdout
        return tuple(int(re.search(rf"{key}:\s+(\d+)", out).group(1)) for key in ("Width", "Height"))

    def cast_streams(self):
        """The screen cast streams the wlroots portal has in PipeWire."""
        out = self.run(["pw-cli", "ls", "Node"]).stdout
        return out.count('node.name = "xdg-desktop-portal-wlr"')

    def bus_names(self):
        out = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"]).stdout
        return re.findall(r'string "([^"]+)"', out)

    def start_casting_portal(self, folder, log_path, config=None):
        """The wlroots portal with the library that lets it cast from shared memory, started
        before anything asks the portal (the bus would start it without the library); its log
        at debug level goes to log_path, its settings come from config where given. Returns its
        process, which the caller ends."""
        hint = os.path.join(folder, "screencopy_dmabuf_hint.so")
        shutil.copy2(DMABUF_HINT, hint)
        os.chmod(hint, 0o755)
        with open(log_path, "w") as log:
            backend = subprocess.Popen(
                as_runner(["env", f"LD_PRELOAD={hint}", "/usr/libexec/xdg-desktop-portal-wlr", "-r", "-l", "DEBUG"]
                          + (["-c", config] if config else []), self.session_env()),
                stdout=log, stderr=subprocess.STDOUT)
        wait_for(lambda: "org.freedesktop.impl.portal.desktop.wlr" in self.bus_names(), timeout=30,
                 what="the wlroots portal on the bus")
        return backend

    def close(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        # Whatever the session started in its group (the bus, the portal, PipeWire) ends with it.
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class SwaySession(unittest.TestCase):
    portal = False

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to start sway as another user")
        missing = [p for p in PORTAL_PARTS if cls.portal and not os.path.exists(p)]
        if missing:
            raise unittest.SkipTest(f"not installed: {missing}")
        cls.sway = Sway(cls.portal)
        if not cls.sway.wait_ready():
            error = cls.sway.error()
            cls.sway.close()
            raise unittest.SkipTest(f"sway could not start: {error}")
        # A folder the unprivileged user may write into.
        cls.dir = tempfile.mkdtemp(prefix="tessora-wayland-")
        os.chmod(cls.dir, 0o777)
        cls.capture_once = cls.runnable(CAPTURE_ONCE)

    @classmethod
    def runnable(cls, program):
        """A copy of a program of the build that the unprivileged user can run: the build folder
        may be closed to that user (a checkout in a private folder)."""
        copy = os.path.join(cls.dir, os.path.basename(program))
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
        return copy

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def folder(self):
        path = tempfile.mkdtemp(dir=self.dir)
        os.chmod(path, 0o777)
        return path

    def visible_windows(self, pid):
        out = self.sway.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^Tessora$"]).stdout
        return [int(w) for w in out.split()]

    def geometry(self, window):
        out = self.sway.run(["xwininfo", "-id", str(window)]).stdout
        get = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def start_program(self, settings=""):
        """The program with its pictures going into shots/; returns (process, work folder)."""
        work = self.folder()
        binary = copy_program(work)
        shots = os.path.join(work, "shots")
        os.mkdir(shots)
        os.chmod(shots, 0o777)
        self.ini = binary + ".ini"
        with open(binary + ".ini", "w") as f:
            f.write(f"[Capture]\nSaveDir_SnglCapture={shots}/\nSaveDir_SeriesCapture={shots}/\n"
                    f"SaveDir_ClipboardCapture={shots}/\n{settings}")
        os.chmod(binary + ".ini", 0o666)
        # The program's own, as a user's settings file is: in a folder others may write it would
        # not write over another user's file.
        give_to_runner(binary + ".ini")
        self.log = os.path.join(work, "log.txt")
        with open(self.log, "w") as log:
            proc = subprocess.Popen(as_runner([binary], self.sway.session_env()), cwd=work,
                                    stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        return proc, shots

    def button_centre(self, frame, number):
        x, y, w, h = self.geometry(frame)
        return (x + FRAME_INSET + (w - TOOLBAR_WIDTH) // 2 + TOOLBAR_LEFT[number] + BUTTON_HALF_WIDTH,
                y + h - FRAME_INSET - STRIP_HEIGHT // 2)

    def click_button(self, frame, number):
        """Clicked through XTEST, which reaches X11 windows only, inside XWayland."""
        x, y = self.button_centre(frame, number)
        self.sway.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    @staticmethod
    def pictures(folder):
        return sorted(p for ext in ("png", "bmp", "jpg") for p in glob.glob(os.path.join(folder, "**", f"*.{ext}"), recursive=True))

    def settled(self, window):
        before = self.geometry(window)
        time.sleep(0.3)
        return before == self.geometry(window) and before


VIRTUAL_POINTER = os.environ.get("VIRTUAL_POINTER", os.path.join(BUILD, "tests", "virtual_pointer"))


class VirtualPointer:
    """A pointer device in the headless compositor, which has none of its own: events go through
    sway as a mouse's would (sway picks the surface under the pointer), unlike XTEST into
    XWayland, which stays inside the X server. Coordinates are the layout's, as X's are."""

    def __init__(self, program, sway, layout_size):
        self.proc = subprocess.Popen(as_runner([program, *map(str, layout_size)], sway.session_env()),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.position = None
        if self.proc.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError("the virtual pointer could not be made")

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        assert self.proc.stdout.readline().strip() == "done", line

    def move(self, x, y, steps=4):
        """Along a line in a few steps, as a hand moves: XWayland 22.1 at times loses a press,
        or places it elsewhere, right after the pointer jumped between the frame and another
        window."""
        x0, y0 = self.position or (x, y)
        for step in range(1, steps + 1):
            self.command(f"move {x0 + (x - x0) * step // steps} {y0 + (y - y0) * step // steps}")
        self.position = (x, y)

    def click(self, x, y, button="left"):
        self.move(x, y)
        self.command(f"click {button}")

    def drag(self, x0, y0, x1, y1, steps=10, hold=0.3):
        """Held a moment before moving, as a hand does: sway 1.7 starts the move the program asks
        for where the pointer is when the request comes, and even after the button is up."""
        self.move(x0, y0)
        self.command("press left")
        time.sleep(hold)
        self.move(x1, y1, steps)
        self.command("release left")

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
