"""Slide saving over a real compressed video: an H.264 lecture played by mpv beneath the frame,
with its clock and face cam ignored and waiting until settled, keeps each slide once, finished."""

import glob
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from PIL import Image, ImageChops, ImageDraw, ImageStat

from harness import STRIP_HEIGHT, Tessora, screenshot, wait_for
from lecture_video import CAM_BOX, CLOCK_BOX, HEIGHT, TITLE_BAND, WIDTH, default_deck, make_lecture, render

# Ignored with a margin, as a user drags a rectangle around them.
REGIONS = [(CLOCK_BOX[0] - 6, CLOCK_BOX[1] - 6, CLOCK_BOX[2] - CLOCK_BOX[0] + 12, CLOCK_BOX[3] - CLOCK_BOX[1] + 12),
           (CAM_BOX[0] - 6, CAM_BOX[1] - 6, CAM_BOX[2] - CAM_BOX[0] + 12, CAM_BOX[3] - CAM_BOX[1] + 12)]


class Player:
    """mpv showing a video paused on its first frame at a place on the screen, told over its
    IPC socket to play."""

    def __init__(self, video, x, y, folder):
        self.socket_path = os.path.join(folder, "mpv.sock")
        self.proc = subprocess.Popen(
            ["mpv", "--no-config", "--no-audio", "--vo=x11", "--no-border", "--pause", "--keep-open=yes",
             "--osd-level=0", "--no-osc", "--really-quiet", f"--geometry={WIDTH}x{HEIGHT}+{x}+{y}",
             "--autofit-larger=100%x100%", f"--input-ipc-server={self.socket_path}", video])

    def command(self, *args):
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.socket_path)
            s.sendall(json.dumps({"command": list(args)}).encode() + b"\n")
            reply = b""
            while not reply.endswith(b"\n"):
                reply += s.recv(4096)
        for line in reply.splitlines():
            answer = json.loads(line)
            if "error" in answer:
                return answer
        return {}

    def property(self, name):
        return self.command("get_property", name).get("data")

    def close(self):
        self.proc.kill()
        self.proc.wait()


def masked(picture):
    """The video's area with the ignored regions blanked, so pictures compare on the slide only."""
    picture = picture.convert("RGB").crop((0, 0, WIDTH, HEIGHT))
    draw = ImageDraw.Draw(picture)
    for x, y, w, h in REGIONS:
        draw.rectangle((x, y, x + w, y + h), fill=(0, 0, 0))
    return picture


def closest(picture, candidates):
    """The index of the candidate nearest the picture, by mean level difference."""
    differences = [sum(ImageStat.Stat(ImageChops.difference(picture, c)).mean) for c in candidates]
    return differences.index(min(differences))


def kept_slides(deck, video, settings_slides, folder):
    """Plays the video beneath the frame through a continuous run; returns, for each kept
    picture, the (slide, step) it shows."""
    settings = (f"[Capture]\nSaveDir_SnglCapture={folder}/single/\nSaveDir_SeriesCapture={folder}/\n"
                f"SaveSeriesCaptureToSubDir=0\nAutoSaveIntarval=1000\nNotSaveSimilarImage=1\n"
                f"ThresholdSimilarity=100\n[Slides]\nIgnoreRegions="
                + ";".join(",".join(str(v) for v in r) for r in REGIONS) + "\n" + settings_slides)
    steps = [(s.number, step) for s in deck for step in range(s.steps)]
    candidates = [masked(render(deck[n], step)) for n, step in steps]
    with Tessora(settings=settings) as app:
        cx, cy, cw, ch = app.client_rect()
        player = Player(video, cx, cy, folder)
        try:
            # The first frame's title band, where nothing but the video draws.
            wait_for(lambda: max(abs(a - b) for a, b in zip(screenshot().getpixel((cx + 5, cy + 65)), TITLE_BAND)) < 16,
                     timeout=60, what="the first slide on the screen")
            wait_for(lambda: os.path.exists(player.socket_path), timeout=30, what="mpv's socket")
            app.click_button(5)
            wait_for(lambda: glob.glob(os.path.join(folder, "*.png")), timeout=30, what="the first picture")
            player.command("set_property", "pause", False)
            wait_for(lambda: player.property("eof-reached"), timeout=240, interval=0.5, what="the end of the video")
            time.sleep(1.5)  # a tick or two more over the last frame, as a user stops a little late
            app.click_button(5)
        finally:
            player.close()
        app.exit()
    shown = []
    for path in sorted(glob.glob(os.path.join(folder, "*.png"))):
        with Image.open(path) as picture:
            assert picture.size == (cw, ch - STRIP_HEIGHT), path
            shown.append(steps[closest(masked(picture), candidates)])
    return shown


class SlidesVideoTest(unittest.TestCase):
    def test_an_h264_lecture_keeps_each_slide_once_finished(self):
        tmp = tempfile.mkdtemp(prefix="tessora-video-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        # A plain slide, one built in three steps, one that fades in, a plain one.
        deck = default_deck(count=4)
        video = os.path.join(tmp, "lecture.mp4")
        make_lecture(video, deck)
        kept = kept_slides(deck, video, "WaitUntilSettled=1\nSettleTicks=3\n", tmp)
        finished = [(s.number, s.steps - 1) for s in deck]
        self.assertEqual(kept, finished)


if __name__ == "__main__":
    unittest.main()
