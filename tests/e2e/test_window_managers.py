"""The frame under openbox with other windows on the screen, and on a bare X server with no
window manager at all: it starts centred in the work area, and moving, resizing, maximising and
minimising behave sensibly either way."""

import time
import unittest

from harness import PictureWindow, Tessora, XServer, drag, geometry, settled_geometry, wait_for

SCREEN = (1920, 1080)


def centred(frame):
    x, y, w, h = frame
    return abs(x - (SCREEN[0] - w) // 2) <= 1 and abs(y - (SCREEN[1] - h) // 2) <= 1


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

    def test_no_window_manager(self):
        with XServer(f"{SCREEN[0]}x{SCREEN[1]}x24", wm=None):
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
