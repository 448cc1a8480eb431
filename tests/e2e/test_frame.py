"""The capture frame and the compact toolbar on a real X server with a real window manager."""

import os
import re
import tempfile
import time
import unittest

from harness import (CLIENT_HEIGHT, CLIENT_WIDTH, COMPACT_STRIP_HEIGHT, FRAME_INSET, STRIP_HEIGHT, PictureWindow, Tessora, click, drag, geometry,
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
            self.assertEqual((cw, ch), (CLIENT_WIDTH, CLIENT_HEIGHT))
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

    def test_buttons_never_drag_and_a_quick_second_press_drags_the_strip_with_any_button(self):
        with Tessora() as app:
            for button in (1, 2, 3):
                # A press on a toolbar button is the button's, never a drag of the window; the
                # strip dragged afterwards shows where the frame was left.
                x0, y0, w, h = app.frame_geometry()
                bx, by = app.button_centre(6)
                drag(bx, by, bx + 80, by + 60, button=button)
                sx, sy, sw, sh = app.strip_rect()
                drag(sx + 40, sy + 20, sx + 70, sy + 30)
                wait_for(lambda: app.frame_geometry()[:2] == (x0 + 30, y0 + 10),
                         what=f"the frame moved by the strip alone after button {button} on a button")
            for button, (dx, dy) in ((1, (-60, -40)), (2, (70, 30)), (3, (-50, 50))):
                # A click, then at once a press of the same button that drags: the second press
                # arrives as a double click and must drag like any press.
                x0, y0, w, h = app.frame_geometry()
                sx, sy, sw, sh = app.strip_rect()
                x, y = sx + 40, sy + 20
                steps = []
                for i in range(1, 11):
                    steps += ["mousemove", str(x + dx * i // 10), str(y + dy * i // 10), "sleep", "0.03"]
                run("xdotool", "mousemove", str(x), str(y), "sleep", "0.2", "click", str(button),
                    "mousedown", str(button), *steps, "mouseup", str(button))
                wait_for(lambda: app.frame_geometry()[:2] == (x0 + dx, y0 + dy),
                         what=f"the frame to follow a quick second press of button {button}")
            self.assertEqual(app.exit(), 0)

    def test_frame_keeps_a_usable_minimum_size_also_after_maximise_and_restore(self):
        minimum = (100 + 2 * FRAME_INSET, STRIP_HEIGHT + 12 + 2 * FRAME_INSET)
        with Tessora() as app:
            # Each edge dragged far past the opposite one.
            x, y, w, h = app.frame_geometry()
            drag(x + w - 2, y + h // 2, x - 300, y + h // 2, steps=12)
            wait_for(lambda: app.frame_geometry()[2] == minimum[0], what="the minimum width")
            x, y, w, h = app.frame_geometry()
            drag(x + w // 2, y + h - 2, x + w // 2, y - 300, steps=12)
            wait_for(lambda: app.frame_geometry()[2:] == minimum, what="the minimum size")
            compact = wait_for(app.compact_window, what="the compact window")
            # The thin bar still drags the frame.
            x, y, w, h = app.frame_geometry()
            sx, sy, sw, sh = app.strip_rect(COMPACT_STRIP_HEIGHT)
            drag(sx + sw // 2, sy + 7, sx + sw // 2 + 150, sy + 7 + 100)
            wait_for(lambda: app.frame_geometry() == (x + 150, y + 100) + minimum,
                     what="the small frame dragged by its bar")
            # Maximised from the compact window, restored from the frame's own toolbar.
            click(*app.compact_button_centre(9))
            wait_for(lambda: app.frame_geometry()[2] > 1000, what="the maximised frame")
            wait_for(lambda: app.compact_window() is None, what="the compact window hidden")
            time.sleep(0.3)
            app.click_button(12)
            wait_for(lambda: app.frame_geometry() == (x + 150, y + 100) + minimum,
                     what="the restored frame at its minimum size")
            self.assertEqual(wait_for(app.compact_window, what="the compact window again"), compact)
            time.sleep(0.3)
            click(*app.compact_button_centre(10))
            self.assertEqual(app.wait_exit(), 0)

    def test_window_icon_is_offered_up_to_256_pixels(self):
        with Tessora() as app:
            # xprop stops reading a long property early unless told how much to read.
            icon = run("xprop", "-len", "10000000", "-id", str(app.frame), "_NET_WM_ICON").stdout
            sizes = set(re.findall(r"Icon \((\d+) x (\d+)\)", icon))
            self.assertIn(("256", "256"), sizes)
            self.assertIn(("16", "16"), sizes)
            self.assertEqual(app.exit(), 0)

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
