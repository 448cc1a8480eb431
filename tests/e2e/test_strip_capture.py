"""Captures that include the strip hold what lies beneath it, however closely the presses follow
each other and whatever draws the screen (a window manager reshaping its frame, a compositor
repainting, a window beneath redrawing what the strip uncovered)."""
# desktops: openbox none picom picom-blur xcompmgr

import glob
import os
import tempfile
import time
import unittest

from PIL import Image, ImageChops

from harness import (STRIP_HEIGHT, FastPointer, PictureWindow, Tessora, desktop, lower_window, make_busy_picture, run,
                     screenshot, set_root_picture, wait_for)

# Seconds between the strip being back on the screen and the next press: uneven, from at once to
# nearly a second, so that presses meet the window manager and the compositor at every stage.
GAPS = [0, 0.05, 0.3, 0.01, 0.12, 0.7, 0.02, 0.2, 0.08, 0.45, 0, 0.15, 0.03, 0.6, 0.25, 0.06, 0.9,
        0.1, 0.04, 0.35]
STRIP_GREY = (240, 240, 240)
# Another program's window lies under the left part of the strip; the frame is moved over it.
BELOW = (300, 600, 700, 160)
FRAME_AT = (193, 130)


def pictures_in(folder):
    return sorted(glob.glob(os.path.join(folder, "*.png")))


def differing_pixels(a, b):
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).convert("L")
    return sum(1 for value in diff.getdata() if value)


class StripCaptureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-strip-")
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        make_busy_picture(cls.desktop_path, seed=23)
        cls.below_path = os.path.join(cls.tmp, "below.png")
        make_busy_picture(cls.below_path, seed=5).crop((0, 0, BELOW[2], BELOW[3])).save(cls.below_path)

    def setUp(self):
        set_root_picture(self.desktop_path)
        self.below = PictureWindow(*BELOW, image=self.below_path)
        self.addCleanup(self.below.close)

    def start(self, **values):
        folder = tempfile.mkdtemp(dir=self.tmp)
        lines = ["[Capture]", f"SaveDir_SnglCapture={folder}/", f"SaveDir_SeriesCapture={folder}/",
                 "SaveSingleCaptureToSubDir=0", "SaveSeriesCaptureToSubDir=0"]
        lines += [f"{key}={value}" for key, value in values.items()]
        app = Tessora(settings="\n".join(lines) + "\n")
        app.start()
        self.addCleanup(app.__exit__, None, None, None)
        # The window below is one that bypasses the window manager: it goes to the bottom of
        # the stack by itself.
        lower_window(self.below.window)
        run("xdotool", "windowmove", str(app.frame), *map(str, FRAME_AT))
        wait_for(lambda: app.frame_geometry()[:2] == FRAME_AT, what="the frame over the window below")
        return app, folder

    def strip_shown(self, app):
        """The strip is on the screen again, as a person would wait to see it: its plain left end
        (over the desktop) is the strip's grey."""
        sx, sy, sw, sh = app.strip_rect()
        return screenshot_box((sx + 2, sy + 2, sx + 40, sy + sh - 2)) == {STRIP_GREY}

    def screen_beneath(self, app, area):
        """The screen under the client area once the program has gone: what every capture
        should hold. Waits out a compositor's fading."""
        app.kill()
        box = (area[0], area[1], area[0] + area[2], area[1] + area[3])
        last = [None]

        def settled():
            now = screenshot().crop(box)
            same = last[0] is not None and differing_pixels(now, last[0]) == 0
            last[0] = now
            return same and now

        return wait_for(settled, interval=0.5, what="the screen without the frame")

    def assert_all_equal(self, saved, expected):
        wrong = [(os.path.basename(path), differing_pixels(Image.open(path), expected))
                 for path in saved]
        wrong = [entry for entry in wrong if entry[1]]
        self.assertEqual(wrong, [], f"pictures that differ from the screen beneath ({desktop()})")

    def test_twenty_presses_with_uneven_gaps_never_save_the_strip(self):
        app, folder = self.start(IncldCntrlArea_SnglCapture=1)
        area = app.client_rect()
        with FastPointer() as pointer:
            pointer.move(*app.button_centre(1))
            for count, gap in enumerate(GAPS, start=1):
                wait_for(lambda: self.strip_shown(app), what="the strip back on the screen")
                time.sleep(gap)
                pointer.press()
                wait_for(lambda: len(pictures_in(folder)) >= count, what=f"picture {count}")
        saved = pictures_in(folder)
        self.assertEqual(len(saved), len(GAPS))
        self.assertEqual(Image.open(saved[0]).size, area[2:])
        self.assert_all_equal(saved, self.screen_beneath(app, area))

    def test_a_press_the_moment_the_frame_appears_holds_no_shadow(self):
        # A compositor may work out a shadow for the frame before it has seen that the frame is
        # see-through, and paint it through the inside for a moment after the frame appears.
        for attempt in range(3):
            folder = tempfile.mkdtemp(dir=self.tmp)
            app = Tessora(settings=f"[Capture]\nSaveDir_SnglCapture={folder}/\n"
                                   "SaveSingleCaptureToSubDir=0\n")
            self.addCleanup(app.__exit__, None, None, None)
            app.start()
            x, y, width, height = app.client_rect()
            area = (x, y, width, height - STRIP_HEIGHT)
            app.click_button(1)
            picture = wait_for(lambda: pictures_in(folder), what="the picture")
            self.assert_all_equal(picture, self.screen_beneath(app, area))

    def test_a_run_every_100_ms_over_a_still_screen_keeps_one_picture(self):
        app, folder = self.start(IncldCntrlArea_SeriesCapture=1, AutoSaveIntarval=100)
        area = app.client_rect()
        wait_for(lambda: self.strip_shown(app), what="the strip")
        app.click_button(5)
        wait_for(lambda: pictures_in(folder), what="the first picture")
        time.sleep(3)  # some thirty ticks over the same screen
        still = pictures_in(folder)
        # A change proves that the run went on ticking all along.
        cx, cy = area[0], area[1]
        with PictureWindow(cx + 100, cy + 100, 300, 200):
            wait_for(lambda: len(pictures_in(folder)) > len(still), what="a picture of the change")
        self.assertEqual(len(still), 1, "a still screen was saved more than once")
        self.assert_all_equal(still, self.screen_beneath(app, area))


def screenshot_box(box):
    from PIL import ImageGrab

    return set(ImageGrab.grab(bbox=box, xdisplay=os.environ["DISPLAY"]).convert("RGB").getdata())


if __name__ == "__main__":
    unittest.main()
