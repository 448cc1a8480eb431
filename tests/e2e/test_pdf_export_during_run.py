"""The PDF export opened from the strip's menu while a run is on: none of the program's own
windows (folder dialog, progress, result box) lands in the run's pictures, and the run's stop
button works while they are up."""

import glob
import os
import shutil
import tempfile
import time
import unittest

from PIL import Image

from harness import (STRIP_HEIGHT, PictureWindow, Tessora, active_window, click, geometry,
                     lower_window, make_busy_picture, max_difference, run, screenshot,
                     set_root_picture, settled_geometry, wait_for)

FAILURES = os.path.join(os.environ.get("TESSORA_BUILD", tempfile.gettempdir()), "e2e-failures")


def pictures_in(folder):
    return sorted(glob.glob(os.path.join(folder, "*.png")))


def own_windows(app):
    """The program's visible windows other than the frame: its dialogs, boxes and menus."""
    out = run("xdotool", "search", "--onlyvisible", "--pid", str(app.proc.pid), check=False).stdout
    return [int(w) for w in out.split() if int(w) != app.frame and geometry(int(w))[2] > 1]


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def open_export_from_strip_menu(app):
    """Right-clicks the strip beside the toolbar and takes the menu's last entry but one (the
    export) by keys, as its entries above come and go."""
    sx, sy, sw, sh = app.strip_rect()
    before = set(own_windows(app))
    click(sx + 40, sy + sh // 2, button=3)
    menu = wait_for(lambda: next(iter(set(own_windows(app)) - before), None), what="the strip's menu")
    run("xdotool", "key", "Up", "Up", "Return")
    wait_for(lambda: menu not in own_windows(app), what="the menu to close")
    return wait_for(lambda: next(iter(own_windows(app)), None), what="the folder dialog")


def press_return_in(window):
    run("xdotool", "windowactivate", "--sync", str(window), check=False)
    wait_for(lambda: active_window() == window, what="the window to take the focus")
    run("xdotool", "key", "Return")


def result_box(app):
    """The box that says where the PDF went (the progress window may come and go before it)."""
    return wait_for(lambda: next((w for w in app.message_boxes() if app.box_kind(w) == "message"), None),
                    timeout=60, what="the export's result")


def stays_put(folder, quiet=1.0):
    """No new picture for `quiet` seconds (ten ticks at 100 ms)."""
    count = len(pictures_in(folder))
    time.sleep(quiet)
    return len(pictures_in(folder)) == count


class PdfExportDuringRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-export-run-")
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        cls.desktop = make_busy_picture(cls.desktop_path, seed=11)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        set_root_picture(self.desktop_path)

    def test_the_exports_windows_stay_out_of_the_pictures_and_stop_works_meanwhile(self):
        # The frame at its first size leaves room beside it for small boxes only; maximised it
        # leaves none. The stop button is pressed while the box that tells where the PDF went is
        # up, or while the folder dialog is.
        for maximised, stop_during in ((False, "result box"), (True, "folder dialog")):
            with self.subTest(maximised=maximised, stop_during=stop_during):
                self.export_during_run(maximised, stop_during)

    def export_during_run(self, maximised, stop_during):
        folder = tempfile.mkdtemp(dir=self.tmp)
        settings = (f"[Capture]\nSaveDir_SnglCapture={folder}/single/\nSaveDir_SeriesCapture={folder}/\n"
                    f"SaveSeriesCaptureToSubDir=0\nAutoSaveIntarval=100\n")
        with Tessora(settings=settings) as app:
            if maximised:
                before = app.frame_geometry()
                app.click_button(12)
                wait_for(lambda: settled_geometry(app.frame) != before, what="the frame to fill the screen")
            cx, cy, cw, ch = app.client_rect()
            area = (cx, cy, cw, ch - STRIP_HEIGHT)
            # A window that changes at every tick keeps the run saving pictures.
            hole = (cx + 10, cy + 10, 80, 60)
            with PictureWindow(*hole, animate_ms=50) as changing:
                lower_window(changing.window)
                app.click_button(5)
                wait_for(lambda: len(pictures_in(folder)) >= 3, what="the run's first pictures")

                dialog = open_export_from_strip_menu(app)
                # The ticks go on while the dialog stands clear of the area, and are held while
                # it does not.
                if overlaps(settled_geometry(dialog), area):
                    self.assertTrue(stays_put(folder), "a tick while the dialog is over the area")
                else:
                    count = len(pictures_in(folder))
                    wait_for(lambda: len(pictures_in(folder)) >= count + 3, what="ticks beside the dialog")
                if stop_during == "result box":
                    press_return_in(dialog)
                    box = result_box(app)
                    os.makedirs(FAILURES, exist_ok=True)
                    screenshot().save(os.path.join(FAILURES, f"export-box-{int(maximised)}.png"))
                    if not maximised:
                        # The screen has room for the box beside the frame: the window manager
                        # keeps it where the program put it.
                        self.assertFalse(overlaps(settled_geometry(box), app.frame_geometry()))
                app.click_button(5)
                wait_for(lambda: stays_put(folder), timeout=15, what="the run to stop")
                self.assertTrue(own_windows(app), "the export's window is still up after the stop")
                if stop_during == "folder dialog":
                    press_return_in(dialog)
                    box = result_box(app)
                app.confirm(box)
            self.assertTrue(os.path.exists(folder + ".pdf"))

        saved = pictures_in(folder)
        self.assertGreaterEqual(len(saved), 3)
        x, y, w, h = area
        expected = self.desktop.crop((x, y, x + w, y + h))
        blank = Image.new("RGB", hole[2:])
        expected.paste(blank, (hole[0] - x, hole[1] - y))
        for path in saved:
            picture = Image.open(path).convert("RGB")
            picture.paste(blank, (hole[0] - x, hole[1] - y))
            self.assertEqual(max_difference(picture, expected), 0,
                             f"{os.path.basename(path)} of {len(saved)} shows more than the desktop")


if __name__ == "__main__":
    unittest.main()
