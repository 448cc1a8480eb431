"""The frame under openbox with other windows on the screen, under window managers that announce
themselves only the EWMH way (fluxbox, awesome), and on a bare X server with no window manager at
all: it starts centred in the work area, and moving, resizing, maximising and minimising behave
sensibly either way."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from harness import (CLIENT_HEIGHT, CLIENT_WIDTH, FRAME_INSET, TESSORA_BIN, PictureWindow, Tessora, XServer,
                     active_window, drag, geometry, make_busy_picture, max_difference, run, screenshot,
                     set_root_pixels, settled_geometry, wait_for)

SCREEN = (1920, 1080)


def centred(frame):
    x, y, w, h = frame
    return abs(x - (SCREEN[0] - w) // 2) <= 1 and abs(y - (SCREEN[1] - h) // 2) <= 1


def with_decoration(window):
    """(x, y, width, height) of a window with the title bar and border its window manager added."""
    x, y, w, h = geometry(window)
    extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)",
                        run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False).stdout)
    left, right, top, bottom = map(int, extents.groups()) if extents else (0, 0, 0, 0)
    return x - left, y - top, w + left + right, h + top + bottom


class WindowManagersTest(unittest.TestCase):
    def drag_strip_by(self, app, dx, dy):
        x0, y0, w, h = app.frame_geometry()
        sx, sy, sw, sh = app.strip_rect()
        arrived = lambda: app.frame_geometry()[:2] == (x0 + dx, y0 + dy)
        drag(sx + 40, sy + 20, sx + 40 + dx, sy + 20 + dy, hold_until=arrived)
        # Exactly the distance dragged: never twice, never part of it.
        wait_for(arrived, what="the frame to follow the drag")

    def test_openbox_with_other_windows_on_the_screen(self):
        with XServer(f"{SCREEN[0]}x{SCREEN[1]}x24"):
            # Windows already there make openbox place a new one away from them.
            with PictureWindow(0, 0, 900, 500), PictureWindow(1000, 550, 900, 500):
                with Tessora() as app:
                    frame = settled_geometry(app.frame)
                    self.assertTrue(centred(frame), frame)
                    self.drag_strip_by(app, -150, 90)
                    self.drag_strip_by(app, 60, -40)

    def test_minimise_under_window_managers_without_the_selection(self):
        # Neither takes WM_S0; both set _NET_SUPPORTING_WM_CHECK.
        for wm in ("fluxbox", "awesome"):
            with self.subTest(wm=wm), XServer(f"{SCREEN[0]}x{SCREEN[1]}x24", wm=wm):
                with Tessora() as app:
                    settled_geometry(app.frame)
                    app.click_button(11)
                    wait_for(lambda: "Iconic" in run("xprop", "-id", str(app.frame), "WM_STATE", check=False).stdout,
                             what=f"{wm} to iconify the frame")

    def assert_size_and_hints(self, window, asked):
        self.assertEqual(settled_geometry(window)[2:], asked)
        hints = run("xprop", "-id", str(window), "WM_NORMAL_HINTS").stdout
        base = re.search(r"base size: (-?\d+) by (-?\d+)", hints)
        if base:
            self.assertGreaterEqual(min(map(int, base.groups())), 0, hints)

    def test_fractional_scales_under_fluxbox(self):
        # Qt scales an unset base size of (-1, -1) into the size hints; fluxbox made the frame
        # and the compact window 65535 pixels square of a negative one.
        for scale in (1.25, 1.5):
            with self.subTest(scale=scale), tempfile.TemporaryDirectory(prefix="tessora-wm-run-") as runtime, \
                    XServer(f"{SCREEN[0]}x{SCREEN[1]}x24", wm="fluxbox"), \
                    Tessora(env={"QT_SCALE_FACTOR": str(scale), "XDG_RUNTIME_DIR": runtime}) as app:
                # Qt rounds halves away from zero.
                scaled = lambda *sizes: tuple(int(size * scale + 0.5) for size in sizes)
                self.assert_size_and_hints(app.frame, scaled(CLIENT_WIDTH + 2 * FRAME_INSET,
                                                             CLIENT_HEIGHT + 2 * FRAME_INSET))
                # A frame too narrow for the toolbar hands it to the compact window.
                run("xdotool", "windowsize", str(app.frame), *map(str, scaled(500, 400)))
                self.assert_size_and_hints(wait_for(app.compact_window, what="the compact window"), scaled(400, 40))
                frame = settled_geometry(app.frame)
                done = subprocess.run([TESSORA_BIN, "--capture"], env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                with Image.open(done.stdout.strip()) as picture:
                    width, height = picture.size
                self.assertLess(abs(width - (frame[2] - 2 * FRAME_INSET * scale)), 3, (picture.size, frame))
                self.assertLess(height, frame[3])

    def test_compact_window_over_the_frame(self):
        # fluxbox embeds the tray icon's window in its toolbar; that window's offsets once counted
        # as a title bar's and threw the compact window almost wholly off the screen. awesome
        # places every new window away from the others, whatever position it asks for. A frame at
        # the screen's edge narrower than the compact window leaves no room to centre it there.
        for wm in ("openbox", "fluxbox", "awesome"):
            for place, size, centred_over in (("", (500, 400), True), ((1780, 300), (140, 120), False)):
                with self.subTest(wm=wm, place=place), XServer(f"{SCREEN[0]}x{SCREEN[1]}x24", wm=wm), \
                        Tessora() as app:
                    settled_geometry(app.frame)
                    if place:
                        run("xdotool", "windowmove", str(app.frame), *map(str, place))
                    run("xdotool", "windowsize", str(app.frame), *map(str, size))
                    settled_geometry(app.frame)
                    compact = wait_for(app.compact_window, what="the compact window")
                    settled_geometry(compact)
                    x, y, w, h = outer = with_decoration(compact)
                    self.assertTrue(0 <= x and x + w <= SCREEN[0] and 0 <= y and y + h <= SCREEN[1], outer)
                    if centred_over:
                        # Title bars and borders included, to the pixel (halves rounded either way).
                        around = with_decoration(app.frame)
                        for axis in (0, 1):
                            self.assertLessEqual(abs(2 * outer[axis] + outer[axis + 2] - 2 * around[axis] - around[axis + 2]),
                                                 2, (outer, around))
                        self.assert_stays_above_an_activated_window(compact)

    def assert_stays_above_an_activated_window(self, compact):
        # It stays on top like the frame it stands in for: the hint every EWMH window manager
        # honours (KWin keeps an owned window in its own layer otherwise), and no window activated
        # over it covers it here.
        self.assertIn("_NET_WM_STATE_ABOVE", run("xprop", "-id", str(compact), "_NET_WM_STATE").stdout)
        x, y, w, h = geometry(compact)
        xterm = subprocess.Popen(["xterm", "-bg", "#ff0000", "-geometry", "60x20"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            other = wait_for(lambda: next(iter(run("xdotool", "search", "--pid", str(xterm.pid), check=False)
                                               .stdout.split()), None), what="the xterm window")
            # Window managers place a new window away from others; it is moved over the compact one.
            run("xdotool", "windowmove", other, str(x - 20), str(y - 20))
            wait_for(lambda: abs(geometry(int(other))[0] - (x - 20)) < 30, what="the xterm over the compact window")
            run("xdotool", "windowactivate", other, check=False)
            wait_for(lambda: active_window() == int(other), what="the xterm to be activated")
            settled_geometry(int(other))
            area = screenshot().crop((x, y, x + w, y + h))
            covered = sum(1 for pixel in area.getdata() if pixel == (255, 0, 0))
            self.assertEqual(covered, 0, f"{covered} of {w * h} pixels of the compact window show the xterm")
        finally:
            xterm.kill()
            xterm.wait()

    def test_i3_tiles_the_frame_unless_told_to_float_it(self):
        # A tiled frame's inside shows its own black background: that must never be saved as if
        # it were the screen.
        for rule in ("", 'for_window [class="^Tessora$"] floating enable\n'):
            with self.subTest(rule=bool(rule)), tempfile.TemporaryDirectory(prefix="tessora-i3-") as folder:
                config = os.path.join(folder, "config")
                with open(config, "w") as out:
                    # Without the version line i3 reads a short file as its old format and drops the rule.
                    out.write("# i3 config file (v4)\nfont pango:monospace 8\n" + rule)
                busy = os.path.join(folder, "busy.png")
                make_busy_picture(busy, *SCREEN)
                with XServer(f"{SCREEN[0]}x{SCREEN[1]}x24", wm=("i3", "-c", config)), Tessora() as app:
                    set_root_pixels(busy)
                    settled_geometry(app.frame)
                    done = subprocess.run([TESSORA_BIN, "--capture"], env=app.env, capture_output=True, text=True,
                                          timeout=60)
                    saved = done.stdout.strip()
                    if not rule:
                        self.assertEqual(done.returncode, 1, done.stdout)
                        self.assertIn("for_window", done.stderr)
                        self.assertFalse(saved and os.path.exists(saved), saved)
                        continue
                    self.assertEqual(done.returncode, 0, done.stderr)
                    x, y, w, h = app.client_rect()
                    with Image.open(saved) as picture:
                        self.assertEqual(max_difference(picture, screenshot().crop((x, y, x + w, y + picture.height))),
                                         0)

    def test_no_window_manager(self):
        # A window manager that died leaves its check window's id on the root behind.
        for dead in (None, "fluxbox"):
            with self.subTest(dead=dead), XServer(f"{SCREEN[0]}x{SCREEN[1]}x24", wm=dead) as server:
                if dead:
                    check = re.search(r"window id # (0x[0-9a-f]+)",
                                      run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout).group(1)
                    wm = server.procs.pop()
                    wm.kill()
                    wm.wait()
                    wait_for(lambda: run("xwininfo", "-id", check, check=False).returncode != 0,
                             what=f"{dead}'s check window to go")
                    self.assertIn(check, run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout)
                    # Its work area (the screen less its toolbar) is left too; the centring below
                    # assumes the whole screen.
                    run("xprop", "-root", "-remove", "_NET_WORKAREA")
                with Tessora() as app:
                    frame = settled_geometry(app.frame)
                    self.assertTrue(centred(frame), frame)
                    self.drag_strip_by(app, -150, 90)
                    # The right and the bottom edge follow the mouse.
                    x, y, w, h = app.frame_geometry()
                    drag(x + w - 2, y + h // 2, x + w - 2 - 120, y + h // 2 + 33)
                    wait_for(lambda: app.frame_geometry() == (x, y, w - 120, h), what="the right edge to follow")
                    x, y, w, h = app.frame_geometry()
                    drag(x + w // 2, y + h - 2, x + w // 2, y + h - 2 - 71)
                    wait_for(lambda: app.frame_geometry() == (x, y, w, h - 71), what="the bottom edge to follow")
                    # The top-left corner moves the frame and keeps the opposite corner in place.
                    drag(x + 1, y + 1, x + 1 + 30, y + 1 + 20)
                    wait_for(lambda: app.frame_geometry() == (x + 30, y + 20, w - 30, h - 71 - 20),
                             what="the top-left corner to follow")
                    normal = app.frame_geometry()
                    # Maximise fills the screen, the same button restores.
                    app.click_button(12)
                    wait_for(lambda: app.frame_geometry() == (0, 0, *SCREEN), what="the maximised frame")
                    time.sleep(0.3)
                    app.click_button(12)
                    wait_for(lambda: app.frame_geometry() == normal, what="the restored frame")
                    # Minimise has nothing to hand the frame to: it stays, and maximise still works.
                    app.click_button(11)
                    time.sleep(0.5)
                    self.assertEqual(app.frame_geometry(), normal)
                    app.click_button(12)
                    wait_for(lambda: app.frame_geometry() == (0, 0, *SCREEN), what="maximised after minimise")


if __name__ == "__main__":
    unittest.main()
