"""Single captures on screens of every depth the X server offers, read with and without shared
memory: each saved picture must hold exactly the colours the screen shows."""

import glob
import os
import tempfile
import unittest

from PIL import Image, ImageChops

from harness import STRIP_HEIGHT, Tessora, XServer, make_busy_picture, run, set_root_pixels, wait_for


def nearest_eight_bit(level, bits):
    top = (1 << bits) - 1
    return (level * 255 + top // 2) // top


def lowest_eight_bit(level, bits):
    """The smallest eight-bit value that stands for the level: whether a program brings eight
    bits down to the screen's by rounding or by cutting, it lands on that level."""
    top = (1 << bits) - 1
    return -(-level * 255 // top)


def at_levels(picture, bits, eight_bit):
    """Each channel of the picture moved to one of the levels the screen can show, written back
    in eight bits by `eight_bit`; `bits` are the (r, g, b) bits per channel."""
    tables = [[eight_bit(v * ((1 << b) - 1) // 255, b) for v in range(256)] for b in bits]
    return Image.merge("RGB", [band.point(table) for band, table in zip(picture.split(), tables)])


class ScreenDepthTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-depths-")
        cls.source = make_busy_picture(os.path.join(cls.tmp, "busy.png"), seed=23)

    def capture(self, desktop):
        folder = tempfile.mkdtemp(dir=self.tmp)
        settings = f"[Capture]\nSaveDir_SnglCapture={folder}/\nSaveSingleCaptureToSubDir=0\n"
        with Tessora(settings=settings) as app:
            cx, cy, cw, ch = app.client_rect()
            app.click_button(1)
            saved = wait_for(lambda: glob.glob(os.path.join(folder, "*.png")), what="the saved picture")
            self.assertEqual(app.exit(), 0)
        picture = Image.open(saved[0]).convert("RGB")
        expected = desktop.crop((cx, cy, cx + cw, cy + ch - STRIP_HEIGHT))
        return picture, expected

    def test_every_depth_with_and_without_shared_memory_is_read_exactly(self):
        channel_bits = {16: (5, 6, 5), 24: (8, 8, 8), 30: (8, 8, 8)}
        for depth, bits in channel_bits.items():
            for shm in (True, False):
                with self.subTest(depth=depth, shm=shm), XServer(f"1920x1080x{depth}", shm=shm):
                    info = run("xdpyinfo").stdout
                    self.assertIn(f"depth of root window:    {depth} planes", info)
                    self.assertEqual("MIT-SHM" in info, shm)
                    path = os.path.join(self.tmp, f"desktop{depth}.png")
                    at_levels(self.source, bits, lowest_eight_bit).save(path)
                    set_root_pixels(path)
                    # Read exactly, each level is scaled to the nearest eight-bit value.
                    picture, expected = self.capture(at_levels(self.source, bits, nearest_eight_bit))
                    self.assertEqual(picture.size, expected.size)
                    difference = ImageChops.difference(picture, expected)
                    self.assertIsNone(difference.getbbox(),
                                      f"differs at {difference.getbbox()}; "
                                      f"saved {picture.getpixel(difference.getbbox()[:2]) if difference.getbbox() else ''}")


if __name__ == "__main__":
    unittest.main()
