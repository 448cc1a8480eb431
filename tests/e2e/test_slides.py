"""Slide saving on the real program: ignored regions drawn with the mouse in the frame, a slide
that builds up kept once it has settled, and the record of the run read back."""

import csv
import datetime
import glob
import os
import tempfile
import time
import unittest

from PIL import Image

from harness import (STRIP_HEIGHT, PictureWindow, Tessora, click, drag, geometry, lower_window, make_busy_picture,
                     max_difference, run, screenshot, set_root_picture, wait_for, windows_named)

REGION_MARK = (255, 120, 0)
WINDOW_BACKGROUND = (30, 90, 160)


def pictures_in(folder):
    return sorted(glob.glob(os.path.join(folder, "*.png")))


def popup_menu(app):
    """The program's visible window that bears no title: its popup menu."""
    titled = set(windows_named("Tessora", app.proc.pid))
    out = run("xdotool", "search", "--onlyvisible", "--class", "tessora", check=False).stdout
    return next((int(w) for w in out.split() if int(w) not in titled), None)


def choose_from_strip_menu(app, item):
    """Right-clicks the strip beside the toolbar without moving and clicks the menu's item-th entry."""
    sx, sy, sw, sh = app.strip_rect()
    click(sx + 40, sy + sh // 2, button=3)
    menu = wait_for(lambda: popup_menu(app), what="the strip's menu")
    mx, my, mw, mh = geometry(menu)
    # Entries of the default style are about 23 px high below a few pixels of margin.
    click(mx + mw // 2, my + 14 + 23 * item)
    wait_for(lambda: popup_menu(app) is None, what="the menu to close")


def grab(box):
    return screenshot().crop(box)


class SlidesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-slides-")
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        make_busy_picture(cls.desktop_path, seed=5)

    def setUp(self):
        set_root_picture(self.desktop_path)

    def settings(self, folder, slides=""):
        return (f"[Capture]\nSaveDir_SnglCapture={folder}/single/\nSaveDir_SeriesCapture={folder}/\n"
                f"SaveSeriesCaptureToSubDir=0\nSaveSingleCaptureToSubDir=0\nAutoSaveIntarval=100\n"
                + (f"[Slides]\n{slides}" if slides else ""))

    def test_a_region_drawn_over_a_window_that_changes_every_100_ms_keeps_one_picture(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        with Tessora(settings=self.settings(folder)) as app:
            cx, cy, cw, ch = app.client_rect()
            wx, wy, ww, wh = cx + 120, cy + 90, 400, 250
            with PictureWindow(wx, wy, ww, wh, animate_ms=100) as changing:
                # Beneath the frame, as a window the user works in would be.
                lower_window(changing.window)
                window_box = (wx, wy, wx + ww, wy + wh)
                choose_from_strip_menu(app, 0)
                # Editing: the inside holds still, showing what lay beneath, and takes the mouse.
                wait_for(lambda: grab(window_box).tobytes() == (time.sleep(0.3), grab(window_box))[1].tobytes(),
                         what="the inside to hold still while editing")
                drag(wx - 10, wy - 10, wx + ww + 10, wy + wh + 10, steps=8)
                wait_for(lambda: screenshot().getpixel((wx + ww // 2, wy - 10)) == REGION_MARK,
                         what="the region drawn over the picture")
                run("xdotool", "key", "Return")
                wait_for(lambda: grab(window_box).tobytes() != (time.sleep(0.3), grab(window_box))[1].tobytes(),
                         what="the window beneath to show again")
                # The region is marked on the sizing frame, which no capture holds.
                fx, fy, fw, fh = app.frame_geometry()
                self.assertEqual(screenshot().getpixel((wx + ww // 2, fy + 1)), REGION_MARK)

                app.click_button(5)
                wait_for(lambda: pictures_in(folder), what="the first picture")
                time.sleep(2.0)  # twenty ticks, every one seeing the window change
                app.click_button(5)
                saved = pictures_in(folder)
                self.assertEqual(len(saved), 1, saved)
                screen = screenshot()
            app.exit()
            picture = Image.open(saved[0]).convert("RGB")
            self.assertEqual(picture.size, (cw, ch - STRIP_HEIGHT))
            # Pixel for pixel the screen outside the window; inside, the window itself, never the
            # editing's drawing.
            expected = screen.crop((cx, cy, cx + cw, cy + ch - STRIP_HEIGHT))
            hole = Image.new("RGB", (ww, wh))
            for image in (picture, expected):
                image.paste(hole, (wx - cx, wy - cy))
            self.assertEqual(max_difference(picture, expected), 0)
            self.assertEqual(Image.open(saved[0]).convert("RGB").getpixel((wx - cx + ww - 5, wy - cy + 5)),
                             WINDOW_BACKGROUND)
            region = [int(v) for v in app.read_settings()["Slides"]["IgnoreRegions"].split(",")]
            for got, want in zip(region, [wx - 10 - cx, wy - 10 - cy, ww + 21, wh + 21]):
                self.assertLessEqual(abs(got - want), 1, region)

    def test_waiting_for_a_screen_that_never_settles_still_keeps_its_latest_picture(self):
        # A window changing every 100 ms beneath, nothing ignored: at 200 ms a tick the wait runs
        # out after ten ticks (two seconds) and the picture of that moment is kept.
        folder = tempfile.mkdtemp(dir=self.tmp)
        slides = "WaitUntilSettled=1\nSettleTicks=1\n"
        with Tessora(settings=self.settings(folder, slides).replace("AutoSaveIntarval=100", "AutoSaveIntarval=200")) as app:
            cx, cy, cw, ch = app.client_rect()
            with PictureWindow(cx + 120, cy + 90, 400, 250, animate_ms=100) as changing:
                lower_window(changing.window)
                app.click_button(5)
                wait_for(lambda: len(pictures_in(folder)) >= 2, timeout=30, what="two unsettled pictures kept")
                app.click_button(5)
            app.exit()
            saved = pictures_in(folder)
            self.assertLessEqual(len(saved), 4, saved)
            for path in saved:
                self.assertEqual(Image.open(path).size, (cw, ch - STRIP_HEIGHT))

    def test_a_slide_built_in_three_steps_is_kept_once_finished_and_recorded(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        slides = "WaitUntilSettled=1\nSettleTicks=3\nWriteRunRecord=1\n"
        with Tessora(settings=self.settings(folder, slides).replace("AutoSaveIntarval=100", "AutoSaveIntarval=400")) as app:
            cx, cy, cw, ch = app.client_rect()
            wx, wy = cx + 100, cy + 80
            with PictureWindow(wx, wy, 500, 300, build_ms=300) as slide:
                lower_window(slide.window)
                app.click_button(5)
                click(wx + 250, wy + 150)  # through the frame's inside: the slide starts to build
                while slide.next_event(timeout=20) != "built 3":
                    pass
                # A single capture of the finished slide while the run waits for it to settle
                # changes nothing in the run.
                app.click_button(1)
                wait_for(lambda: pictures_in(os.path.join(folder, "single")), what="the single capture")
                wait_for(lambda: pictures_in(folder), timeout=30, what="the finished slide")
                time.sleep(2.0)  # five more ticks over the finished slide
                app.click_button(5)
                screen = screenshot()
            saved = pictures_in(folder)
            self.assertEqual(len(saved), 1, saved)
            expected = screen.crop((cx, cy, cx + cw, cy + ch - STRIP_HEIGHT))
            self.assertEqual(max_difference(Image.open(saved[0]), expected), 0)

            with open(os.path.join(folder, "tessora-run.csv"), encoding="utf-8", newline="") as f:
                rows = list(csv.reader(f))
            self.assertEqual(rows[0], ["file", "captured", "similarity", "x", "y", "width", "height"])
            self.assertEqual(len(rows), 2, rows)
            name, captured, similarity, x, y, w, h = rows[1]
            self.assertEqual(name, os.path.basename(saved[0]))
            when = datetime.datetime.fromisoformat(captured)
            self.assertIsNotNone(when.utcoffset())
            self.assertEqual(when.strftime("%Y%m%d_%H%M%S_") + f"{when.microsecond // 1000:03d}",
                             os.path.splitext(name)[0])
            self.assertTrue(1 <= int(similarity) < 100)
            self.assertEqual([int(x), int(y), int(w), int(h)], [cx, cy, cw, ch - STRIP_HEIGHT])

    def test_a_run_over_the_screen_a_single_capture_just_took_keeps_its_first_picture(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        with Tessora(settings=self.settings(folder)) as app:
            app.click_button(1)
            wait_for(lambda: pictures_in(os.path.join(folder, "single")), what="the single capture")
            app.click_button(5)
            wait_for(lambda: pictures_in(folder), what="the run's first picture")
            time.sleep(1.0)  # ten more ticks over the same screen
            app.click_button(5)
            self.assertEqual(len(pictures_in(folder)), 1, pictures_in(folder))
            single = Image.open(pictures_in(os.path.join(folder, "single"))[0]).convert("RGB")
            self.assertEqual(max_difference(Image.open(pictures_in(folder)[0]).convert("RGB"), single), 0)


if __name__ == "__main__":
    unittest.main()
