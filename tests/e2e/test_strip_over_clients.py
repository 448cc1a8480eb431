"""Captures that include the strip, over real programs' windows: what the strip uncovers is saved
only once the window beneath has redrawn it (an xterm draws its text some milliseconds after the
server has painted its blank background), and over a playing video the strip never lands in a
picture."""

import glob
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageChops

from harness import (STRIP_HEIGHT, TESSORA_BIN, Tessora, count_once_quiet, run, screenshot, wait_for, windows_named)

CAPTURES = 20
STRIP_GREY = (240, 240, 240)
# Full lines of text, each different, on a coloured background across the whole line: a line
# missing or late is seen, even by the run's sampled near-duplicate test (the window's own
# background, painted by the server, is white).
TEXT = ("for i in $(seq 1 300); do printf '\\033[30;46m%s\\033[K\\033[0m\\n' \"$i the quick brown fox "
        "jumps over the lazy dog 0123456789 $i $i\"; done; exec sleep 1000")


def pictures_in(folder):
    return sorted(glob.glob(os.path.join(folder, "*.png")))


def differing_pixels(a, b):
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).convert("L")
    return sum(1 for value in diff.getdata() if value)


def count_when_quiet(folder, quiet=1.5, timeout=30):
    """The number of pictures in folder once none has come for quiet seconds."""
    return count_once_quiet(lambda: len(pictures_in(folder)), quiet, timeout, f"pictures in {folder}")


def strip_likeness(picture, look, left, right):
    """How much of the picture's bottom rows is the strip as drawn, in the most alike square of
    the columns from left to right: 1 where it is there unchanged."""
    rows = picture.convert("RGB").crop((0, picture.height - look.height, picture.width, picture.height))
    best = 0.0
    for x in range(left, right - look.height + 1, look.height):
        box = (x, 0, x + look.height, look.height)
        diff = ImageChops.difference(rows.crop(box), look.crop(box)).convert("L")
        same = sum(1 for value in diff.getdata() if value == 0)
        best = max(best, same / (look.height * look.height))
    return best


class Client:
    """Another program's window, placed by its own geometry option, closed at the end."""

    def __init__(self, args, name):
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_for(lambda: next(iter(windows_named(name, self.proc.pid)), None),
                               what=f"the {name} window")

    def close(self):
        self.proc.kill()
        self.proc.wait()


class StripOverClientsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tessora-strip-clients-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.runtime = tempfile.mkdtemp(dir=self.tmp)
        self.folder = tempfile.mkdtemp(dir=self.tmp)

    def start(self, **values):
        lines = ["[Capture]", f"SaveDir_SnglCapture={self.folder}/", f"SaveDir_SeriesCapture={self.folder}/",
                 "SaveSingleCaptureToSubDir=0", "SaveSeriesCaptureToSubDir=0"]
        lines += [f"{key}={value}" for key, value in values.items()]
        app = Tessora(settings="\n".join(lines) + "\n", env={"XDG_RUNTIME_DIR": self.runtime})
        app.start()
        self.addCleanup(app.__exit__, None, None, None)
        wait_for(lambda: self.strip_shown(app), what="the strip")
        return app

    def beneath_strip(self, app, args, name):
        """Starts a client whose window lies under the strip's place, from above it to below,
        with the strip's left end over the desktop."""
        x, y, width, height = app.strip_rect()
        client = Client([arg.format(x=x + 60, y=y - 150) for arg in args], name)
        self.addCleanup(client.close)
        return client

    def command(self, *args):
        done = subprocess.run([TESSORA_BIN, *args], env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime),
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    @staticmethod
    def strip_shown(app):
        """The strip is on the screen: its plain left end is the strip's grey."""
        sx, sy, sw, sh = app.strip_rect()
        return set(screenshot().crop((sx + 2, sy + 2, sx + 40, sy + sh - 2)).getdata()) == {STRIP_GREY}

    def screen_beneath(self, app):
        """The screen under the strip once the program has gone and the windows beneath have
        redrawn: what the bottom rows of every capture should hold. (Above them, a window's
        title may change as the focus moves.)"""
        x, y, width, height = app.strip_rect()
        app.kill()
        last = [None]

        def settled():
            now = screenshot().crop((x, y, x + width, y + height))
            same = last[0] is not None and differing_pixels(now, last[0]) == 0
            last[0] = now
            return same and now

        return wait_for(settled, interval=0.5, what="the screen without the frame")

    def assert_all_show(self, saved, expected):
        def strip_rows(path):
            picture = Image.open(path)
            return picture.crop((0, picture.height - STRIP_HEIGHT, picture.width, picture.height))

        wrong = [(os.path.basename(path), differing_pixels(strip_rows(path), expected)) for path in saved]
        wrong = [entry for entry in wrong if entry[1]]
        self.assertEqual(wrong, [], f"{len(wrong)} of {len(saved)} pictures differ from the screen beneath")

    def xterm(self, app):
        return self.beneath_strip(app, ["xterm", "-T", "xterm", "-fn", "fixed", "+sb", "-geometry", "140x24+{x}+{y}",
                                        "-e", "sh", "-c", TEXT], "xterm")

    def test_single_captures_over_an_xterm_hold_its_text(self):
        app = self.start(IncldCntrlArea_SnglCapture=1)
        self.xterm(app)
        for count in range(1, CAPTURES + 1):
            wait_for(lambda: self.strip_shown(app), what="the strip back on the screen")
            self.command("--capture")
            self.assertEqual(len(pictures_in(self.folder)), count)
        self.assert_all_show(pictures_in(self.folder), self.screen_beneath(app))

    def test_a_run_over_a_playing_video_never_holds_the_strip(self):
        video = os.path.join(self.tmp, "video.mp4")
        run("ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-t", "10",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", video)
        app = self.start(IncldCntrlArea_SeriesCapture=1, AutoSaveIntarval=100)
        sx, sy, sw, sh = app.strip_rect()
        look = screenshot().crop((sx, sy, sx + sw, sy + sh))
        self.beneath_strip(app, ["mpv", "--no-config", "--no-audio", "--loop", "--title=video", "--no-osc",
                                 "--geometry=640x360+{x}+{y}", video], "video")
        # The video's columns under the strip, in the pictures' own coordinates.
        left, right = 60, min(60 + 640, sw)
        self.command("--series", "start")
        time.sleep(6)
        self.command("--series", "stop")
        count_when_quiet(self.folder)
        saved = pictures_in(self.folder)
        self.assertGreater(len(saved), 5, "a run over a changing video saved too few pictures")
        with_strip = [os.path.basename(path) for path in saved
                      if strip_likeness(Image.open(path), look, left, right) > 0.5]
        self.assertEqual(with_strip, [], f"of {len(saved)} pictures, these hold the strip")

    def test_a_run_every_100_ms_over_a_still_xterm_keeps_one_picture(self):
        app = self.start(IncldCntrlArea_SeriesCapture=1, AutoSaveIntarval=100)
        self.xterm(app)
        wait_for(lambda: self.strip_shown(app), what="the strip")
        self.command("--series", "start")
        wait_for(lambda: pictures_in(self.folder), what="the first picture")
        time.sleep(3)  # some thirty ticks over the same screen
        self.command("--series", "stop")
        kept = count_when_quiet(self.folder)
        self.assert_all_show(pictures_in(self.folder), self.screen_beneath(app))
        self.assertEqual(kept, 1, "a still screen was saved more than once")


if __name__ == "__main__":
    unittest.main()
