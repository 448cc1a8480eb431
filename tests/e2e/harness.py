"""Drives the real Tessora program under the X server named by $DISPLAY (Xvfb + openbox)."""

import configparser
import io
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageChops

TESSORA_BIN = os.environ.get("TESSORA_BIN", os.path.join(os.path.dirname(__file__), "../../build/tessora"))
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
# The library the executable loads the program from, beside it in the build folder (none where the
# build links everything into the executable).
PROGRAM_LIBRARY = os.path.join(os.path.dirname(TESSORA_BIN), "libtessora-app.so")
# The files a copy of the program is made of (copy_program), for tests of what it writes beside itself.
PROGRAM_FILES = ["tessora"] + ([os.path.basename(PROGRAM_LIBRARY)] if os.path.exists(PROGRAM_LIBRARY) else [])

# The frame's geometry constants (logical pixels at scale 1).
SIZING_FRAME = 4
FRAME_INSET = SIZING_FRAME + 3  # sizing frame + see-through band
STRIP_HEIGHT = 38
COMPACT_STRIP_HEIGHT = 15
CLIENT_WIDTH, CLIENT_HEIGHT = 1044, 601
# A capture of the first frame leaves the strip out.
CAPTURE_SIZE = (CLIENT_WIDTH, CLIENT_HEIGHT - STRIP_HEIGHT)
# The toolbar is centred in the strip; a button is 60 wide and the strip's height high.
TOOLBAR_WIDTH = 650
BUTTON_HALF_WIDTH = 30
# Left of each toolbar button inside the toolbar, by name.
TOOLBAR_LEFT = {1: 0, 3: 61, 5: 132, 6: 193, 8: 264, 9: 325, 10: 396, 11: 457, 12: 518, 13: 579}
COMPACT_LEFT = {i: (i - 1) * 39 for i in range(1, 11)}


def run(*args, check=True, **kw):
    return subprocess.run(args, check=check, capture_output=True, text=True, **kw)


def max_difference(a, b):
    """The largest difference of any channel of any pixel of two pictures of one size."""
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    return max(high for low, high in diff.getextrema())


def runner_ids():
    """Whom the program runs as: root ignores permissions, so root drops to user nobody."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    nobody = pwd.getpwnam("nobody")
    return nobody.pw_uid, nobody.pw_gid


def give_to_runner(*paths):
    uid, gid = runner_ids()
    for path in paths:
        if os.geteuid() == 0:
            os.chown(path, uid, gid)


def as_runner(command, env=None):
    """command run as the user of runner_ids(); with env, in exactly that environment. setpriv
    executes the command in its own process: a pid started this way is the command's."""
    if env is not None:
        command = ["env", "-i"] + [f"{k}={v}" for k, v in env.items()] + list(command)
    if os.geteuid() != 0:
        return list(command)
    uid, gid = runner_ids()
    return ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"] + list(command)


def copy_program(folder, source=TESSORA_BIN, link_library=False):
    """Copies the program at source into folder and returns the copy's path: the executable with
    the library it loads (where the build makes one), which a copy finds beside itself (the build
    folder may be closed to the user who runs the copy). link_library links the library instead,
    where there is no room for it."""
    binary = os.path.join(folder, "tessora")
    shutil.copy2(source, binary)
    library = os.path.join(os.path.dirname(source), os.path.basename(PROGRAM_LIBRARY))
    if os.path.exists(library):
        beside = os.path.join(folder, os.path.basename(library))
        if link_library:
            os.symlink(os.path.abspath(library), beside)
        else:
            shutil.copy2(library, beside)
    return binary


def active_window():
    out = run("xdotool", "getactivewindow", check=False).stdout.strip()
    return int(out) if out else 0


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    """Polls until predicate() returns a truthy value; raises after a generous deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def count_once_quiet(count, quiet=1.0, timeout=20.0, what="pictures"):
    """count() once it has not changed for quiet seconds (a run has stopped saving)."""
    last, since = count(), time.monotonic()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = count()
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
    raise AssertionError(f"{what} kept coming")


def geometry(window):
    """Absolute (x, y, width, height) of a window, whatever the window manager reparented."""
    out = run("xwininfo", "-id", str(window)).stdout
    get = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", out).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


def settled_geometry(window, quiet=0.3, timeout=20.0):
    """The geometry of a window once it has stopped moving (the window manager places new
    windows, then the program may move them)."""
    last = geometry(window)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(quiet)
        now = geometry(window)
        if now == last:
            return now
        last = now
    raise AssertionError("window kept moving")


def window_type(window):
    return run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False).stdout


def is_viewable(window):
    out = run("xwininfo", "-id", str(window), check=False).stdout
    return "IsViewable" in out



def start_tint2(folder, config):
    """tint2 with config, which must draw a black panel along the bottom of a 1920 x 1080 screen;
    returns its process once the panel is drawn."""
    rc = os.path.join(folder, "tint2rc")
    with open(rc, "w") as f:
        f.write(config)
    panel = subprocess.Popen(["tint2", "-c", rc], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: screenshot().getpixel((1915, 1075)) == (0, 0, 0), what="the tint2 panel")
    return panel

class PanelTestCase(unittest.TestCase):
    """Tests under a tint2 panel drawn from the class's TINT2RC (see start_tint2), started once for
    the class: the panel is drawn once it has taken the notification area and the taskbar."""
    TINT2RC = None

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix=f"tessora-{cls.__name__.lower()}-")
        cls.tint2 = start_tint2(cls.tmp, cls.TINT2RC)

    @classmethod
    def tearDownClass(cls):
        cls.tint2.kill()
        cls.tint2.wait()
        shutil.rmtree(cls.tmp, ignore_errors=True)


def screenshot():
    png = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def set_root_picture(path):
    """Shows a picture as the desktop background. feh also sets _XROOTPMAP_ID, from which a
    compositor paints the desktop; the picture must have the screen's size to cover it. The
    screen is one picture even when it is split into monitors (feh would centre a copy on each)."""
    run("feh", "--no-fehbg", "--no-xinerama", "--bg-center", path)


def set_root_pixels(path):
    """Puts a picture into the root window's own pixels as they are, without feh's scaling
    library: at screen depths below 24 bits each level then lands exactly where the test expects.
    Compositors do not see it: for desktops without one."""
    # display exits with 1 even when it has set the background.
    run("display", "-window", "root", path, check=False)


def desktop():
    """What the test runs under: openbox, none, picom or xcompmgr (scripts/xsession.sh)."""
    return os.environ.get("TESSORA_DESKTOP", "openbox")


def lower_window(window):
    """Puts a window at the bottom of the stack (xdotool cannot); for windows that bypass the
    window manager, which keeps no order of its own for them."""
    import ctypes

    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XLowerWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    assert display, "no X display"
    x11.XLowerWindow(display, window)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


class FastPointer:
    """Presses buttons through XTEST from this process: an xdotool process costs ~100 ms, too
    slow for presses that follow each other closely."""

    def __init__(self):
        import ctypes

        self._x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self._xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self._x11.XOpenDisplay.restype = ctypes.c_void_p
        self._x11.XFlush.argtypes = [ctypes.c_void_p]
        self._x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self._xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self._display = self._x11.XOpenDisplay(None)
        assert self._display, "no X display for XTEST"

    def move(self, x, y):
        self._xtst.XTestFakeMotionEvent(self._display, -1, x, y, 0)
        self._x11.XSync(self._display, 0)

    def press(self, button=1, hold=0.03):
        self._xtst.XTestFakeButtonEvent(self._display, button, 1, 0)
        self._x11.XSync(self._display, 0)
        time.sleep(hold)
        self._xtst.XTestFakeButtonEvent(self._display, button, 0, 0)
        self._x11.XSync(self._display, 0)

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def mouse(*args):
    run("xdotool", *[str(a) for a in args])


def drag(x0, y0, x1, y1, button=1, steps=10, hold_until=None, timeout=10.0):
    mouse("mousemove", x0, y0)
    time.sleep(0.05)
    mouse("mousedown", button)
    for i in range(1, steps + 1):
        mouse("mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.03)
    if hold_until is not None:
        # On a loaded machine the window manager may take the move over only after the last
        # motions: the button stays down, as a person's would, and the pointer is nudged back
        # onto the end point until the window has arrived (or the deadline passes).
        deadline = time.monotonic() + timeout
        while not hold_until() and time.monotonic() < deadline:
            mouse("mousemove", x1 + 1, y1)
            mouse("mousemove", x1, y1)
            time.sleep(0.1)
    mouse("mouseup", button)


def click(x, y, button=1):
    # At a person's pace: a press that follows the pointer's arrival too closely can reach a
    # window before the window manager has finished focusing it.
    mouse("mousemove", x, y)
    time.sleep(0.2)
    mouse("mousedown", button)
    time.sleep(0.08)
    mouse("mouseup", button)


def windows_named(title, pid=None):
    args = ["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"]
    if pid is not None:
        args[2:2] = ["--all", "--pid", str(pid)]  # both conditions, not either
    out = subprocess.run(args, capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


class Tessora:
    """The real program, copied into a private folder so its settings file is its own."""

    def __init__(self, settings=None, env=None):
        self.dir = tempfile.mkdtemp(prefix="tessora-e2e-")
        self.bin = copy_program(self.dir)
        self.ini = self.bin + ".ini"
        if settings is not None:
            with open(self.ini, "wb") as f:
                f.write(settings.encode("utf-8") if isinstance(settings, str) else settings)
        self.cwd = os.path.join(self.dir, "work")
        os.mkdir(self.cwd)
        self.env = dict(os.environ, **(env or {}))
        self.proc = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.kill()
        # Whatever a failed test left pressed must not leak into the next one.
        subprocess.run(["xdotool", "keyup", "Alt_L", "Control_L", "Shift_L", "Super_L"], capture_output=True)
        for button in (1, 2, 3):
            subprocess.run(["xdotool", "mouseup", str(button)], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    frame_timeout = 20

    def launch_command(self):
        """What starts the program; a subclass runs it as another user or from elsewhere."""
        return [self.bin]

    def start(self):
        self.kill()  # a test that starts the program again must not leave the first one running
        self.log = open(os.path.join(self.dir, "log.txt"), "w")
        self.proc = subprocess.Popen(self.launch_command(), cwd=self.cwd, env=self.env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        self.frame = wait_for(self._find_frame, timeout=self.frame_timeout, what="the frame window")
        return self

    def _find_frame(self):
        for w in windows_named("Tessora", self.proc.pid):
            x, y, width, height = geometry(w)
            if width > 2 * FRAME_INSET + 100 and height > 2 * FRAME_INSET + 30 and not self._is_transient(w):
                return w
        return None

    @staticmethod
    def _is_transient(window):
        return "window id" in run("xprop", "-id", str(window), "WM_TRANSIENT_FOR", check=False).stdout

    def compact_window(self):
        """The compact toolbar: the one tool (utility) window titled Tessora."""
        for w in windows_named("Tessora", self.proc.pid):
            if w != self.frame and "_NET_WM_WINDOW_TYPE_UTILITY" in window_type(w):
                return w
        return None

    def frame_geometry(self):
        return geometry(self.frame)

    def client_rect(self, strip=True):
        x, y, w, h = self.frame_geometry()
        cw, ch = w - 2 * FRAME_INSET, h - 2 * FRAME_INSET
        return x + FRAME_INSET, y + FRAME_INSET, cw, ch

    def strip_rect(self, height=STRIP_HEIGHT):
        cx, cy, cw, ch = self.client_rect()
        return cx, cy + ch - height, cw, height

    def toolbar_left(self):
        x, y, w, h = self.frame_geometry()
        cx = x + FRAME_INSET
        return cx + (w - TOOLBAR_WIDTH) // 2

    def button_centre(self, number):
        sx, sy, sw, sh = self.strip_rect()
        return self.toolbar_left() + TOOLBAR_LEFT[number] + BUTTON_HALF_WIDTH, sy + STRIP_HEIGHT // 2

    def click_button(self, number, button=1):
        click(*self.button_centre(number), button=button)

    def compact_button_centre(self, number):
        x, y, w, h = settled_geometry(self.compact_window())
        return x + 1 + COMPACT_LEFT[number] + 19, y + 1 + 19

    def exit(self, timeout=20):
        self.click_button(13)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.save_failure_screenshot("no-exit")
            raise

    def save_failure_screenshot(self, what):
        """Keeps a picture of the screen for a failed check (in the build folder's e2e-failures)."""
        folder = os.path.join(os.environ.get("TESSORA_BUILD", tempfile.gettempdir()), "e2e-failures")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{what}-{int(time.time() * 1000)}.png")
        screenshot().save(path)
        print(f"screenshot of the failure: {path}")

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc:
            self.log.close()
            self._keep_log()

    def _keep_log(self):
        """A copy of what the program wrote, where $TESSORA_PROGRAM_LOG_DIR asks for one (the
        sanitized test run reads the sanitizers' reports there)."""
        keep = os.environ.get("TESSORA_PROGRAM_LOG_DIR")
        if keep and os.path.exists(self.log.name):
            copy = os.path.join(keep, f"{os.path.basename(self.dir)}-{self.proc.pid}.log")
            shutil.copyfile(self.log.name, copy)

    def read_settings(self):
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        with open(self.ini, encoding="utf-8-sig") as f:
            parser.read_file(f)
        return parser

    def message_boxes(self):
        """Visible windows titled Tessora other than the frame and the compact window."""
        compact = self.compact_window()
        return [w for w in windows_named("Tessora", self.proc.pid) if w not in (self.frame, compact)]

    def the_box(self, timeout=20):
        """The first message box shown, waited for."""
        return wait_for(lambda: next(iter(self.message_boxes()), None), timeout=timeout, what="a message box")

    @staticmethod
    def box_kind(box):
        """'error' or 'message': the role the program gives the box, whatever the style draws."""
        out = run("xprop", "-id", str(box), "WM_WINDOW_ROLE", check=False).stdout
        found = re.search(r'WM_WINDOW_ROLE\(STRING\) = "([^"]*)"', out)
        return found.group(1) if found else None

    def confirm(self, box):
        """Presses Return in the box once it has the focus (no modifier keys are sent) and waits
        for the box to close."""
        run("xdotool", "windowactivate", "--sync", str(box), check=False)
        wait_for(lambda: active_window() == box, what="the box to take the focus")
        run("xdotool", "key", "Return")
        wait_for(lambda: box not in self.message_boxes(), what="the box to close")


class UserTessora(Tessora):
    """The program run by a user whom permissions bind, from a folder that user owns."""

    def __init__(self, settings=None, env=None, frame_timeout=20):
        super().__init__(settings, env)
        self.frame_timeout = frame_timeout
        os.chmod(self.dir, 0o755)
        give_to_runner(self.dir, self.cwd, self.bin)
        if os.path.exists(self.ini):
            give_to_runner(self.ini)
        # Qt wants a home and a private runtime folder of the user's own.
        runtime = os.path.join(self.cwd, "runtime")
        os.mkdir(runtime, 0o700)
        give_to_runner(runtime)
        self.env.update(HOME=self.cwd, XDG_RUNTIME_DIR=runtime)

    def launch_command(self):
        return as_runner([self.bin])

    def __exit__(self, *exc):
        if self.proc:
            self.kill()
            self.log.close()
        # Give write permission back so the folder can be removed.
        for root, dirs, files in os.walk(self.dir):
            os.chmod(root, 0o755)
        super().__exit__(*exc)


SETTING_KEYS_TOOL = os.environ.get("SETTING_KEYS_TOOL",
                                   os.path.join(os.path.dirname(TESSORA_BIN), "tests", "setting_keys"))


def setting_keys():
    """The settings file's keys in the order the program writes them, from its own table."""
    keys = subprocess.run([SETTING_KEYS_TOOL], check=True, capture_output=True, text=True).stdout.split()
    assert keys, "the program's table lists no settings"
    return keys


PICTURE_WINDOW = os.environ.get("PICTURE_WINDOW", os.path.join(os.path.dirname(TESSORA_BIN), "tests", "picture_window"))


def make_busy_picture(path, width=1920, height=1080, seed=7):
    """A reproducible desktop-like picture: gradients, rectangles, text and noise."""
    import random
    from PIL import ImageDraw

    rng = random.Random(seed)
    image = Image.new("RGB", (width, height))
    pixels = image.load()
    for y in range(0, height):
        for x in range(0, width, 4):
            colour = (x * 255 // width, y * 255 // height, (x + y) * 255 // (width + height))
            for dx in range(4):
                if x + dx < width:
                    pixels[x + dx, y] = colour
    draw = ImageDraw.Draw(image)
    for _ in range(60):
        x0, y0 = rng.randrange(width), rng.randrange(height)
        draw.rectangle([x0, y0, x0 + rng.randrange(20, 300), y0 + rng.randrange(10, 200)],
                       fill=(rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    for i in range(40):
        draw.text((rng.randrange(width - 200), rng.randrange(height - 20)), f"text line {i} {rng.random():.6f}", fill=(255, 255, 255))
    for y in range(height // 2, height // 2 + 120):
        for x in range(width // 3, width // 3 + 160):
            pixels[x, y] = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
    image.save(path)
    return image


class PictureWindow:
    """A window of the test's own under the frame, showing a picture or a changing pattern."""

    def __init__(self, x, y, w, h, image=None, animate_ms=0, build_ms=0):
        args = [PICTURE_WINDOW, "--rect", f"{x},{y},{w},{h}"]
        if build_ms:
            args += ["--build", str(build_ms)]
        if image:
            args += ["--image", image]
        if animate_ms:
            args += ["--animate", str(animate_ms)]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True, env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        assert self.proc.stdout.readline().strip() == "shown"
        self.window = wait_for(lambda: next(iter(windows_named("picture-window", self.proc.pid)), None), what="picture window")
        # The frame stays above it: it is a normal window, the frame is always on top.

    def next_event(self, timeout=10):
        import select
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        return self.proc.stdout.readline().strip() if ready else None

    def close(self):
        self.proc.kill()
        self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class XServer:
    """A private Xvfb of the test's own (screen size and depth, extensions) with a window manager
    (openbox, or another by its command) or none; DISPLAY names it while the block runs."""

    def __init__(self, screen="1920x1080x24", shm=True, wm="openbox", extra_args=()):
        self.screen, self.shm, self.wm, self.extra_args = screen, shm, wm, list(extra_args)
        self.procs = []

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        args = ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"]
        if not self.shm:
            args += ["-extension", "MIT-SHM"]
        xvfb = subprocess.Popen(args + self.extra_args, pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        with os.fdopen(read_fd) as ready:
            number = ready.readline().strip()
        if not number:
            self.__exit__()
            raise AssertionError(f"Xvfb {self.screen} did not start")
        self.saved_display = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = f":{number}"
        if self.wm:
            # fluxbox writes its configuration into the home folder: a private one each time.
            self.wm_home = tempfile.mkdtemp(prefix="tessora-wm-")
            command = list(self.wm) if isinstance(self.wm, (list, tuple)) else [self.wm]
            self.procs.append(subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                               env=dict(os.environ, HOME=self.wm_home)))
            wait_for(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout,
                     what=self.wm)
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            proc.kill()
            proc.wait()
        self.procs = []
        if getattr(self, "wm_home", None):
            shutil.rmtree(self.wm_home, ignore_errors=True)
        if getattr(self, "saved_display", None) is not None:
            os.environ["DISPLAY"] = self.saved_display
