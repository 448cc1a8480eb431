"""Captures on two monitors side by side at several display scales: whatever the scale and
wherever the frame lies (across the boundary, wholly on the second monitor, at odd or negative
device positions), a capture holds exactly the device pixels inside the frame, with or without
the strip."""

import glob
import os
import tempfile
import time
import unittest

from PIL import Image, ImageChops

from harness import (Tessora, XServer, click, geometry, make_busy_picture, run, screenshot,
                     set_root_picture, settled_geometry, wait_for)

SKY_BLUE = (66, 192, 233)  # the compact strip
WIDTH, HEIGHT = 2560, 1024
# Device positions of the frame's top-left corner.
POSITIONS = {
    "across the boundary": (1000, 200),
    "wholly on the second monitor, even": (1700, 300),
    "wholly on the second monitor, odd": (1901, 417),
    "on the first monitor, odd": (333, 101),
    "left of and above the screen": (-51, -33),
}
FRAME_SIZE = (501, 301)  # device pixels; odd, so that fractional scales round both ways


def strip_box(shot, frame):
    """Bounding box (left, top, right, bottom, inclusive) of the sky-blue strip inside the frame,
    as the screen shows it."""
    x, y, w, h = frame
    box = (max(x, 0), max(y, 0), min(x + w, WIDTH), min(y + h, HEIGHT))
    region = shot.crop(box)
    mask = Image.eval(ImageChops.difference(region, Image.new("RGB", region.size, SKY_BLUE)).convert("L"),
                      lambda v: 255 if v == 0 else 0)
    bbox = mask.getbbox()
    if not bbox:
        return None
    return box[0] + bbox[0], box[1] + bbox[1], box[0] + bbox[2] - 1, box[1] + bbox[3] - 1


def desktop_area(desktop, left, top, width, height):
    """The desktop picture under a device rectangle, white where it lies off the screen."""
    clipped_left, clipped_top = max(left, 0), max(top, 0)
    visible = desktop.crop((clipped_left, clipped_top, min(left + width, WIDTH), min(top + height, HEIGHT)))
    area = Image.new("RGB", (width, height), (255, 255, 255))
    area.paste(visible, (clipped_left - left, clipped_top - top))
    return area


class MonitorsAndScalesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-monitors-")
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        cls.desktop = make_busy_picture(cls.desktop_path, width=WIDTH, height=HEIGHT, seed=31)

    def two_monitors(self):
        server = XServer(f"{WIDTH}x{HEIGHT}x24")
        server.__enter__()
        self.addCleanup(server.__exit__)
        run("xrandr", "--setmonitor", "LEFT", "1280/338x1024/270+0+0", "screen")
        run("xrandr", "--setmonitor", "RIGHT", "1280/338x1024/270+1280+0", "none")
        self.assertIn("Monitors: 2", run("xrandr", "--listmonitors").stdout)
        set_root_picture(self.desktop_path)

    @staticmethod
    def compact_button(app, number, scale):
        """Centre of a button of the compact window, whose layout is scaled like the frame's."""
        x, y, w, h = settled_geometry(app.compact_window())
        return x + round(scale * (1 + (number - 1) * 39 + 19)), y + round(scale * 20)

    def capture(self, app, folder, button, scale):
        before = set(glob.glob(os.path.join(folder, "*.png")))
        click(*self.compact_button(app, button, scale))
        new = wait_for(lambda: set(glob.glob(os.path.join(folder, "*.png"))) - before, what="the saved picture")
        if button == 3:  # a continuous run: its first picture is enough
            click(*self.compact_button(app, 3, scale))
        path = new.pop()
        wait_for(lambda: Image.open(path).size, what="a complete picture")
        return Image.open(path).convert("RGB")

    def test_captures_hold_the_device_pixels_inside_the_frame(self):
        self.two_monitors()
        for scale in ("1", "1.25", "1.5", "2"):
            folder = tempfile.mkdtemp(dir=self.tmp)
            settings = (f"[Capture]\nSaveDir_SnglCapture={folder}/\nSaveDir_SeriesCapture={folder}/\n"
                        "SaveSingleCaptureToSubDir=0\nSaveSeriesCaptureToSubDir=0\n"
                        "IncldCntrlArea_SnglCapture=1\nIncldCntrlArea_SeriesCapture=0\n"
                        "AutoSaveIntarval=300\n")
            with Tessora(settings=settings, env={"QT_SCALE_FACTOR": scale}) as app:
                run("xdotool", "windowsize", str(app.frame), *map(str, FRAME_SIZE))
                run("xdotool", "windowmove", str(app.frame), "200", "500")
                compact = wait_for(app.compact_window, what="the compact window")
                run("xdotool", "windowmove", str(compact), "1500", "900")  # clear of every frame position
                # Where the strip and the client lie inside the window, measured on the screen
                # where the frame is wholly visible.
                frame = wait_for(lambda: (g := settled_geometry(app.frame))[:2] == (200, 500) and g,
                                 what="the frame in place")
                strip = wait_for(lambda: strip_box(screenshot(), frame), what="the strip")
                inset = strip[0] - frame[0]
                client_width = strip[2] - strip[0] + 1
                strip_height = strip[3] - strip[1] + 1
                client_bottom = strip[3] - frame[1]  # inside the window
                for name, (x, y) in POSITIONS.items():
                    with self.subTest(scale=scale, position=name):
                        run("xdotool", "windowmove", str(app.frame), str(x), str(y))
                        frame = wait_for(lambda: (g := settled_geometry(app.frame))[:2] == (x, y) and g,
                                         what=f"the frame at {x},{y}")
                        shot = wait_for(lambda: (s := screenshot()) and strip_box(s, frame) and s,
                                        what="the strip drawn")
                        seen = strip_box(shot, frame)
                        # The strip keeps its place inside the window wherever the window is.
                        self.assertEqual((seen[2], seen[3]), (x + inset + client_width - 1, y + client_bottom))
                        left, top = x + inset, y + inset
                        with_strip = self.capture(app, folder, 1, float(scale))
                        self.assertEqual(with_strip.size, (client_width, client_bottom - inset + 1))
                        above = with_strip.size[1] - strip_height
                        expected = desktop_area(self.desktop, left, top, client_width, with_strip.size[1])
                        self.assertIsNone(ImageChops.difference(with_strip.crop((0, 0, client_width, above)),
                                                                expected.crop((0, 0, client_width, above))).getbbox())
                        # Under the strip: the desktop, or, where the strip was not yet gone from
                        # the screen when it was read, the strip exactly where it is.
                        under = with_strip.crop((0, above, client_width, with_strip.size[1]))
                        on_screen = desktop_area(shot, left, top + above, client_width, strip_height)
                        self.assertTrue(ImageChops.difference(under, expected.crop((0, above, client_width, with_strip.size[1]))).getbbox() is None
                                        or ImageChops.difference(under, on_screen).getbbox() is None,
                                        "the rows of the strip are shifted")
                        without_strip = self.capture(app, folder, 3, float(scale))
                        self.assertEqual(without_strip.size, (client_width, above))
                        self.assertIsNone(ImageChops.difference(
                            without_strip, desktop_area(self.desktop, left, top, client_width, above)).getbbox())

    def test_first_frame_fits_the_work_area_at_scale_two(self):
        with XServer("1920x1080x24"):
            with Tessora(env={"QT_SCALE_FACTOR": "2"}) as app:
                x, y, w, h = settled_geometry(app.frame)
                self.assertLessEqual(w, 1920)
                self.assertLessEqual(h, 1080)
                self.assertGreaterEqual(x, 0)
                self.assertGreaterEqual(y, 0)
                # Centred, and the toolbar's strip is on the screen.
                self.assertLessEqual(abs(x - (1920 - w) // 2), 1)
                self.assertLessEqual(abs(y - (1080 - h) // 2), 1)


if __name__ == "__main__":
    unittest.main()
