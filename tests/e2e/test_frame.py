"""The capture frame and the compact toolbar on a real X server with a real window manager."""

import os
import tempfile
import time
import unittest

from harness import (COMPACT_STRIP_HEIGHT, STRIP_HEIGHT, PictureWindow, Tessora, click, drag, geometry,
                     make_busy_picture, run, screenshot, set_root_picture, wait_for)


class FrameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-frame-")
        cls.desktop = os.path.join(cls.tmp, "desktop.png")
        make_busy_picture(cls.desktop)
        set_root_picture(cls.desktop)

    def test_frame_shows_the_desktop_through_its_interior_and_passes_clicks(self):
        before = screenshot()
        with Tessora() as app:
            self.assertEqual(run("xdotool", "getwindowname", str(app.frame)).stdout.strip(), "Tessora")
            x, y, w, h = app.frame_geometry()
            cx, cy, cw, ch = app.client_rect()
            self.assertEqual((cw, ch), (1044, 601))
            # Centred in the work area.
            self.assertLessEqual(abs(x - (1920 - w) // 2), 1)
            self.assertLessEqual(abs(y - (1080 - h) // 2), 1)
            # The strip is drawn before we compare the interior.
            sx, sy, sw, sh = app.strip_rect()
            wait_for(lambda: screenshot().getpixel((sx + 5, sy + 5)) == (240, 240, 240), what="the grey strip")
            after = screenshot()
            interior = (cx - 3, cy - 3, cx + cw + 3, sy)  # client area and the band, above the strip
            self.assertEqual(after.crop(interior).tobytes(), before.crop(interior).tobytes())
            # A window below the interior gets the click.
            with PictureWindow(cx + 100, cy + 100, 300, 200) as below:
                time.sleep(0.3)
                click(cx + 150, cy + 150)
                self.assertEqual(below.next_event(), "pressed 1 50 50")
            self.assertEqual(app.exit(), 0)

    def test_dragging_the_strip_moves_the_frame_with_any_button(self):
        with Tessora() as app:
            for button, (dx, dy) in ((1, (-120, -70)), (3, (90, 40))):
                x0, y0, w, h = app.frame_geometry()
                sx, sy, sw, sh = app.strip_rect()
                start = (sx + 40, sy + 20)  # the strip left of the toolbar
                drag(start[0], start[1], start[0] + dx, start[1] + dy, button=button)
                wait_for(lambda: app.frame_geometry()[:2] == (x0 + dx, y0 + dy),
                         what=f"the frame to follow button {button}")
            # A press on a button never moves the window.
            x0, y0, w, h = app.frame_geometry()
            bx, by = app.button_centre(6)
            drag(bx, by, bx + 80, by + 60)
            time.sleep(0.3)
            self.assertEqual(app.frame_geometry()[:2], (x0, y0))

    def test_narrow_frame_uses_the_compact_window_and_wide_frame_hides_it(self):
        with Tessora() as app:
            x, y, w, h = app.frame_geometry()
            edge = (x + w - 2, y + h // 2)
            # Drag the right edge so that the client becomes 600 wide.
            drag(edge[0], edge[1], edge[0] - 444, edge[1], steps=12)
            wait_for(lambda: app.client_rect()[2] == 600, what="client width 600")
            compact = wait_for(app.compact_window, what="the compact window")
            cx, cy, cw, ch = geometry(compact)
            self.assertEqual((cw, ch), (400, 40))
            sx, sy, sw, sh = app.strip_rect(COMPACT_STRIP_HEIGHT)
            wait_for(lambda: screenshot().getpixel((sx + 300, sy + 7)) == (66, 192, 233), what="sky-blue bar")
            shot = screenshot()
            self.assertNotEqual(shot.getpixel((sx + 300, sy - 3)), (66, 192, 233))
            # Back to wide: compact window hidden, grey strip with the toolbar.
            x, y, w, h = app.frame_geometry()
            drag(x + w - 2, y + h // 2, x + w - 2 + 200, y + h // 2, steps=12)
            wait_for(lambda: app.client_rect()[2] == 800, what="client width 800")
            wait_for(lambda: app.compact_window() is None, what="compact window hidden")
            sx, sy, sw, sh = app.strip_rect(STRIP_HEIGHT)
            wait_for(lambda: screenshot().getpixel((sx + 5, sy + 5)) == (240, 240, 240), what="grey strip")
            self.assertEqual(app.exit(), 0)

    def test_exit_from_the_compact_window_ends_the_program(self):
        with Tessora() as app:
            x, y, w, h = app.frame_geometry()
            drag(x + w - 2, y + h // 2, x + w - 2 - 500, y + h // 2, steps=12)
            wait_for(app.compact_window, what="the compact window")
            time.sleep(0.3)
            click(*app.compact_button_centre(10))
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
