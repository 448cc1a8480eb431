"""capture_once: a rectangle of the real screen into exactly the file named, in each format."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

from harness import make_busy_picture, run, screenshot, set_root_picture, wait_for

BUILD = os.environ.get("TESSORA_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
CAPTURE_ONCE = os.path.join(BUILD, "bench", "capture_once")
FORMATS = {"png": "PNG", "bmp": "BMP", "jpg": "JPEG"}
# Quality 100 without chroma subsampling: only rounding in the colour transform and the DCT.
JPEG_MAX_DIFFERENCE = 8
JPEG_MEAN_DIFFERENCE = 1.0


def screen_size():
    out = run("xwininfo", "-root").stdout
    return (int(re.search(r"Width:\s+(\d+)", out).group(1)),
            int(re.search(r"Height:\s+(\d+)", out).group(1)))


def expected_capture(picture, x, y, w, h):
    """What the screen holds in the rectangle: the picture where it lies on it, white elsewhere."""
    expected = Image.new("RGB", (w, h), (255, 255, 255))
    expected.paste(picture.crop((x, y, x + w, y + h)).crop(
        (max(0, -x), max(0, -y), min(w, picture.width - x), min(h, picture.height - y))),
        (max(0, -x), max(0, -y)))
    return expected


def capture_once(*args):
    return subprocess.run([CAPTURE_ONCE, *map(str, args)], capture_output=True, text=True,
                          timeout=60)


class CaptureOnceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tessora-capture-once-")
        width, height = screen_size()
        path = os.path.join(cls.dir, "shown.png")
        cls.picture = make_busy_picture(path, width, height)
        set_root_picture(path)
        wanted = cls.picture.tobytes()
        wait_for(lambda: screenshot().tobytes() == wanted, what="the picture on the root window")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_rectangles_on_and_partly_off_the_screen_in_each_format(self):
        width, height = self.picture.size
        rects = {"inside": (100, 50, 300, 200),
                 "off left and top": (-10, -7, 120, 90),
                 "off right and bottom": (width - 50, height - 30, 120, 90)}
        for where, (x, y, w, h) in rects.items():
            expected = expected_capture(self.picture, x, y, w, h)
            for extension, decoder in FORMATS.items():
                with self.subTest(where=where, format=extension):
                    # No extension of its own: the file is written exactly as named.
                    path = os.path.join(self.dir, f"{where}.{extension}.out")
                    done = capture_once("--rect", f"{x},{y},{w},{h}", "--format", extension, path)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertEqual(done.stderr, "")
                    with Image.open(path) as written:
                        self.assertEqual(written.format, decoder)
                        self.assertEqual(written.size, (w, h))
                        actual = written.convert("RGB")
                    if extension == "jpg":
                        difference = ImageChops.difference(actual, expected)
                        channels = difference.getextrema()
                        self.assertLessEqual(max(high for _, high in channels), JPEG_MAX_DIFFERENCE)
                        mean = ImageStat.Stat(difference).mean
                        self.assertLessEqual(max(mean), JPEG_MEAN_DIFFERENCE)
                    else:
                        self.assertIsNone(ImageChops.difference(actual, expected).getbbox(),
                                          "pixels differ")
        self.assertFalse([n for n in os.listdir(self.dir) if not n.endswith((".out", ".png"))],
                         "temporary files left behind")

    def test_bad_arguments_and_a_failed_write_exit_non_zero_with_one_line(self):
        target = os.path.join(self.dir, "bad.png")
        cases = {
            "no rectangle": ["--format", "png", target],
            "no file": ["--rect", "0,0,10,10", "--format", "png"],
            "empty rectangle": ["--rect", "0,0,0,10", "--format", "png", target],
            "three numbers": ["--rect", "0,0,10", "--format", "png", target],
            "unknown format": ["--rect", "0,0,10,10", "--format", "gif", target],
            "two files": ["--rect", "0,0,10,10", "--format", "png", target, target + "2"],
            "unknown option": ["--rect", "0,0,10,10", "--format", "png", "--fast", target],
        }
        for name, args in cases.items():
            with self.subTest(name):
                done = capture_once(*args)
                self.assertNotEqual(done.returncode, 0)
                self.assertRegex(done.stderr, r"^capture_once: [^\n]+\n$")
                self.assertFalse(os.path.exists(target))
        missing = os.path.join(self.dir, "no-such-folder", "shot.png")
        done = capture_once("--rect", "0,0,10,10", "--format", "png", missing)
        self.assertNotEqual(done.returncode, 0)
        self.assertRegex(done.stderr, r"^capture_once: [^\n]+\n$")
        self.assertIn(missing, done.stderr)
        self.assertFalse(os.path.exists(os.path.dirname(missing)))


if __name__ == "__main__":
    unittest.main()
