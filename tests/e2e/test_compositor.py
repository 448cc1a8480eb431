"""Under a compositing manager the frame's see-through inside shows the desktop unchanged (no
drop shadow of the frame falls through it) and captures are exact, also where the compositor
blurs what lies behind windows (the strip's place must not be blurred in a capture)."""
# desktops: picom picom-blur picom-blur-box xcompmgr

import glob
import os
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

from harness import SIZING_FRAME, Tessora, desktop, make_busy_picture, screenshot, set_root_picture, wait_for


def darkening(shown, expected):
    """How much darker the shown pixels are on average, in sums of red, green and blue (0-765)."""
    return sum(ImageStat.Stat(ImageChops.subtract(expected, shown)).mean)


def differing_pixels(shown, expected):
    return sum(1 for pixel in ImageChops.difference(shown, expected).getdata() if any(pixel))


class CompositorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-compositor-")
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        cls.desktop = make_busy_picture(cls.desktop_path, seed=31)

    def setUp(self):
        set_root_picture(self.desktop_path)

    def test_the_inside_shows_the_desktop_unchanged_and_captures_are_exact(self):
        for include_strip in (0, 1):
            with self.subTest(include_strip=include_strip):
                folder = tempfile.mkdtemp(dir=self.tmp)
                settings = (f"[Capture]\nSaveDir_SnglCapture={folder}/\nSaveSingleCaptureToSubDir=0\n"
                            f"IncldCntrlArea_SnglCapture={include_strip}\n")
                with Tessora(settings=settings) as app:
                    x, y, w, h = app.frame_geometry()
                    sx, sy, sw, sh = app.strip_rect()
                    # Everything inside the sizing frame above the strip, the see-through band too.
                    inside = (x + SIZING_FRAME, y + SIZING_FRAME, x + w - SIZING_FRAME, sy)
                    expected = self.desktop.crop(inside)
                    shown = [None]

                    def unchanged():
                        shown[0] = screenshot().crop(inside)
                        return not ImageChops.difference(shown[0], expected).getbbox()

                    try:
                        wait_for(unchanged, timeout=20, interval=0.2, what="the desktop through the frame")
                    except AssertionError:
                        app.save_failure_screenshot(f"inside-{desktop()}")
                        self.fail(f"under {desktop()} the inside is darkened by "
                                  f"{darkening(shown[0], expected):.1f} of 765 on average")
                    cx, cy, cw, ch = app.client_rect()
                    app.click_button(1)
                    saved = wait_for(lambda: glob.glob(os.path.join(folder, "*.png")), what="the picture")
                    height = ch if include_strip else ch - (cy + ch - sy)
                    picture = Image.open(saved[0]).convert("RGB")
                    truth = self.desktop.crop((cx, cy, cx + cw, cy + height))
                    self.assertEqual(picture.size, truth.size)
                    self.assertIsNone(ImageChops.difference(picture, truth).getbbox(),
                                      f"{differing_pixels(picture, truth)} of {truth.width * truth.height} "
                                      f"pixels differ, darkened by {darkening(picture, truth):.1f} of 765 "
                                      "on average")


if __name__ == "__main__":
    unittest.main()
