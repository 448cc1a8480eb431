"""Single and continuous capture through the real buttons of the real program."""

import glob
import os
import tempfile
import threading
import time
import unittest

from PIL import Image, ImageGrab

from harness import (BUTTON_HALF_WIDTH, FRAME_INSET, STRIP_HEIGHT, TOOLBAR_WIDTH, PictureWindow, Tessora, click,
                     make_busy_picture, max_difference, run, screenshot, set_root_picture, wait_for)

MAGENTA, SKY_BLUE = (224, 33, 138), (66, 192, 251)


def files_under(folder, pattern="*"):
    return sorted(glob.glob(os.path.join(folder, "**", pattern), recursive=True))


def image_files(folder):
    return [f for f in files_under(folder) if os.path.isfile(f)]


def grab(box):
    """A small part of the screen, fast enough to see a 200 ms flash."""
    return ImageGrab.grab(bbox=box, xdisplay=os.environ["DISPLAY"])


def has_colour_near(image, box, colour, tolerance=40):
    region = (image.crop(box) if box else image).convert("RGB")
    return any(all(abs(p[i] - colour[i]) <= tolerance for i in range(3)) for p in region.getdata())


class CaptureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-capture-")
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        cls.desktop = make_busy_picture(cls.desktop_path, seed=11)

    def setUp(self):
        # Anew for every test: windows of earlier programs can leave stale pixels on the root
        # window where nothing repaints them.
        set_root_picture(self.desktop_path)

    def settings(self, folder, **values):
        lines = ["[Capture]", f"SaveDir_SnglCapture={folder}/", f"SaveDir_SeriesCapture={folder}/"]
        lines += [f"{key}={value}" for key, value in values.items()]
        return "\n".join(lines) + "\n"

    def test_single_capture_saves_the_client_area_in_each_format(self):
        for code, extension, tolerance in ((0, ".png", 0), (1, ".bmp", 0), (2, ".jpg", 12)):
            with self.subTest(format=extension):
                folder = tempfile.mkdtemp(dir=self.tmp)
                with Tessora(settings=self.settings(folder, SaveImgFormat=code)) as app:
                    cx, cy, cw, ch = app.client_rect()
                    app.click_button(1)
                    saved = wait_for(lambda: image_files(folder), what="the saved picture")
                    self.assertEqual(len(saved), 1)
                    self.assertTrue(saved[0].endswith(extension))
                    # In the dated folder, named after the capture time.
                    day = os.path.basename(os.path.dirname(saved[0]))
                    self.assertRegex(day, r"^\d{8}$")
                    self.assertRegex(os.path.basename(saved[0]), rf"^{day}_\d{{6}}_\d{{3}}\{extension}$")
                    picture = Image.open(saved[0])
                    self.assertEqual(picture.size, (cw, ch - STRIP_HEIGHT))
                    expected = self.desktop.crop((cx, cy, cx + cw, cy + ch - STRIP_HEIGHT))
                    self.assertLessEqual(max_difference(picture, expected), tolerance)
                    self.assertEqual(app.exit(), 0)

    def test_capture_with_the_strip_sees_what_lies_under_the_strip(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        with Tessora(settings=self.settings(folder, IncldCntrlArea_SnglCapture=1)) as app:
            cx, cy, cw, ch = app.client_rect()
            app.click_button(1)
            saved = wait_for(lambda: image_files(folder), what="the saved picture")
            picture = Image.open(saved[0]).convert("RGB")
            self.assertEqual(picture.size, (cw, ch))
            # The strip is hidden for the grab: the picture holds the desktop beneath it.
            self.assertEqual(max_difference(picture, self.desktop.crop((cx, cy, cx + cw, cy + ch))), 0)
            # And it is back afterwards.
            sx, sy, sw, sh = app.strip_rect()
            wait_for(lambda: screenshot().getpixel((sx + 5, sy + 5)) == (240, 240, 240), what="the strip again")

    def test_single_capture_flashes_the_button_and_the_folder_button_opens_the_folder(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        recorder_dir = tempfile.mkdtemp(dir=self.tmp)
        record = os.path.join(recorder_dir, "opened.txt")
        with open(os.path.join(recorder_dir, "xdg-open"), "w") as f:
            f.write(f"#!/bin/sh\necho \"$@\" >> {record}\n")
        os.chmod(os.path.join(recorder_dir, "xdg-open"), 0o755)
        env = {"PATH": recorder_dir + ":" + os.environ["PATH"]}
        with Tessora(settings=self.settings(folder), env=env) as app:
            bx, by = app.button_centre(1)
            icon = (bx - 16, by - 16, bx + 16, by + 16)
            wait_for(lambda: has_colour_near(grab(icon), None, SKY_BLUE, 10), what="idle image")
            # Watch the button from before the click on: the just-saved image lasts only 200 ms.
            seen = []
            watching = threading.Event()
            watching.set()

            def watch():
                deadline = time.monotonic() + 10
                while watching.is_set() and time.monotonic() < deadline:
                    seen.append(has_colour_near(grab(icon), None, MAGENTA, 10))

            watcher = threading.Thread(target=watch)
            watcher.start()
            app.click_button(1)
            wait_for(lambda: image_files(folder), what="the saved picture")
            wait_for(lambda: True in seen, timeout=5, what="the magenta just-saved image")
            # Then the idle image comes back by itself.
            wait_for(lambda: seen[-1] is False and True in seen, what="the idle image again")
            watching.clear()
            watcher.join()
            saved = image_files(folder)
            self.assertEqual(len(saved), 1)
            app.click_button(3)
            opened = wait_for(lambda: os.path.exists(record) and open(record).read().strip(),
                              what="the opener to run")
            self.assertIn(os.path.dirname(saved[0]), opened.replace("file://", ""))

    def test_continuous_capture_keeps_one_picture_of_a_still_screen(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        with Tessora(settings=self.settings(folder, AutoSaveIntarval=200)) as app:
            app.click_button(5)
            wait_for(lambda: image_files(folder), what="the first picture")
            time.sleep(2.0)  # ten more ticks over the same screen
            app.click_button(5)
            self.assertEqual(len(image_files(folder)), 1)
            run_folder = os.path.basename(os.path.dirname(image_files(folder)[0]))
            self.assertRegex(run_folder, r"^\d{8}_\d{4}$")

    def test_continuous_capture_keeps_one_picture_per_change(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        with Tessora(settings=self.settings(folder, AutoSaveIntarval=200)) as app:
            cx, cy, cw, ch = app.client_rect()
            with PictureWindow(cx + 50, cy + 50, 500, 300, animate_ms=700):
                app.click_button(5)
                wait_for(lambda: len(image_files(folder)) >= 4, timeout=30, what="four changes")
                app.click_button(5)
            saved = image_files(folder)
            pictures = [Image.open(f).convert("RGB") for f in saved]
            for before, after in zip(pictures, pictures[1:]):
                self.assertGreater(max_difference(before, after), 0, "a repeated picture was kept")
            # About one per 700 ms repaint, never one per 200 ms tick.
            first, last = os.path.getmtime(saved[0]), os.path.getmtime(saved[-1])
            self.assertLessEqual(len(saved), (last - first) / 0.7 + 2)

    def test_capture_at_display_scale_two_holds_every_device_pixel(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        with Tessora(settings=self.settings(folder, SaveSingleCaptureToSubDir=0),
                     env={"QT_SCALE_FACTOR": "2"}) as app:
            x, y, w, h = app.frame_geometry()  # device pixels
            # 2116 x 1230 as designed would not fit: the first size is the work area's.
            self.assertEqual((w, h), (1920, 1080))
            # 700 x 400 logical, moved so that its right part lies beyond the screen's edge.
            run("xdotool", "windowsize", str(app.frame), "1400", "800")
            wait_for(lambda: app.frame_geometry()[2:] == (1400, 800), what="the new size")
            run("xdotool", "windowmove", str(app.frame), "700", "100")
            x, y, w, h = wait_for(lambda: (g := app.frame_geometry())[:2] == (700, 100) and g, what="the move")
            toolbar_left = (700 - TOOLBAR_WIDTH) // 2
            strip_top = y + h - 2 * (FRAME_INSET + STRIP_HEIGHT)
            time.sleep(0.5)
            # The single-capture button, at scale 2.
            click(x + 2 * (FRAME_INSET + toolbar_left + BUTTON_HALF_WIDTH), strip_top + STRIP_HEIGHT)
            saved = wait_for(lambda: image_files(folder), what="the saved picture")
            picture = Image.open(saved[0]).convert("RGB")
            self.assertEqual(picture.size, (2 * (700 - 2 * FRAME_INSET), 2 * (400 - 2 * FRAME_INSET - STRIP_HEIGHT)))
            left, top = x + 2 * FRAME_INSET, y + 2 * FRAME_INSET
            visible_width = 1920 - left
            expected = self.desktop.crop((left, top, 1920, top + picture.height))
            self.assertEqual(max_difference(picture.crop((0, 0, visible_width, picture.height)), expected), 0)
            beyond = picture.crop((visible_width, 0, picture.width, picture.height))
            self.assertEqual(beyond.getextrema(), ((255, 255), (255, 255), (255, 255)))


if __name__ == "__main__":
    unittest.main()
