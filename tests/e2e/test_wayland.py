"""A Wayland session: headless sway with XWayland, run as an unprivileged user (sway refuses
root). The program starts on X11, says what cannot work there, and never saves the black
pictures XWayland gives for the screen."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BUTTON_HALF_WIDTH, FRAME_INSET, STRIP_HEIGHT, TESSORA_BIN, TOOLBAR_WIDTH, as_runner, give_to_runner, wait_for
BUILD = os.environ.get("TESSORA_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
CAPTURE_ONCE = os.path.join(BUILD, "bench", "capture_once")


class Sway:
    """Headless sway with XWayland, as the unprivileged user, in a runtime folder of its own."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="tessora-sway-")
        give_to_runner(self.runtime)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            # XWayland starts with sway; the X display it gets is written down for the test.
            f.write("xwayland enable\nexec sh -c 'echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/display\"'\n")
        self.log_path = os.path.join(self.runtime, "sway.log")
        self.env = {"HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin",
                    "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(as_runner(["sway", "-c", config], self.env),
                                         stdout=log, stderr=subprocess.STDOUT)

    def wait_ready(self, timeout=30):
        """The X display of XWayland, or None with sway's own words when sway could not start."""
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

    def session_env(self, **extra):
        return dict(self.env, DISPLAY=self.display, WAYLAND_DISPLAY=self.wayland, XDG_SESSION_TYPE="wayland", **extra)

    def run(self, command, **kw):
        return subprocess.run(as_runner(command, self.session_env()), capture_output=True, text=True,
                              timeout=60, **kw)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class WaylandSessionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to start sway as another user")
        cls.sway = Sway()
        if not cls.sway.wait_ready():
            error = cls.sway.error()
            cls.sway.close()
            raise unittest.SkipTest(f"sway could not start: {error}")
        # A folder the unprivileged user may write into.
        cls.dir = tempfile.mkdtemp(prefix="tessora-wayland-")
        os.chmod(cls.dir, 0o777)

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def visible_windows(self, pid):
        out = self.sway.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^Tessora$"]).stdout
        return [int(w) for w in out.split()]

    def geometry(self, window):
        out = self.sway.run(["xwininfo", "-id", str(window)]).stdout
        get = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def test_a_grab_of_the_screen_is_refused_and_writes_no_file(self):
        target = os.path.join(self.dir, "grab.png")
        result = self.sway.run([CAPTURE_ONCE, "--rect", "0,0,640,480", "--format", "png", target])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Wayland", result.stderr)
        self.assertFalse(os.path.exists(target))

    def test_the_program_runs_on_x11_says_why_and_never_saves_a_black_picture(self):
        work = tempfile.mkdtemp(dir=self.dir)
        os.chmod(work, 0o777)
        binary = os.path.join(work, "tessora")
        shutil.copy2(TESSORA_BIN, binary)
        shots = os.path.join(work, "shots")
        os.mkdir(shots)
        os.chmod(shots, 0o777)
        with open(binary + ".ini", "w") as f:
            f.write(f"[Capture]\nSaveDir_SnglCapture={shots}/\nSaveDir_SeriesCapture={shots}/\n")
        os.chmod(binary + ".ini", 0o666)
        proc = subprocess.Popen(as_runner([binary], self.sway.session_env()), cwd=work,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        # An X11 window on XWayland (a native Wayland window would be invisible to the X server),
        # and the notice box over it.
        windows = wait_for(lambda: len(w := self.visible_windows(proc.pid)) >= 2 and w, timeout=30,
                           what="the frame and the notice")
        sizes = {w: self.geometry(w) for w in windows}
        frame = max(windows, key=lambda w: sizes[w][2] * sizes[w][3])
        notice = [w for w in windows if w != frame]
        self.assertEqual(len(notice), 1)
        self.sway.run(["xdotool", "windowactivate", "--sync", str(notice[0]), "key", "Return"])
        wait_for(lambda: self.visible_windows(proc.pid) == [frame], what="the notice to close")
        # The single-capture button: an error box instead of a black picture.
        x, y, w, h = self.geometry(frame)
        button = (x + FRAME_INSET + (w - TOOLBAR_WIDTH) // 2 + BUTTON_HALF_WIDTH,
                  y + h - FRAME_INSET - STRIP_HEIGHT // 2)
        self.sway.run(["xdotool", "mousemove", str(button[0]), str(button[1]), "click", "1"])
        wait_for(lambda: len(self.visible_windows(proc.pid)) == 2, what="the error box")
        pictures = [p for ext in ("png", "bmp", "jpg") for p in glob.glob(os.path.join(work, "**", f"*.{ext}"), recursive=True)]
        self.assertEqual(pictures, [])
        self.assertIsNone(proc.poll())


if __name__ == "__main__":
    unittest.main()
