"""The clipboard switch of the real program: pictures put on the X clipboard by xclip become files."""

import datetime
import io
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from PIL import Image, ImageDraw

from harness import TESSORA_BIN, Tessora, max_difference, run, wait_for

CLIPBOARD_OWNER = os.environ.get("CLIPBOARD_OWNER", os.path.join(os.path.dirname(TESSORA_BIN), "tests", "clipboard_owner"))
STAMPED_NAME = re.compile(r"^(\d{8}_\d{6}_\d{3})\.(png|bmp|jpg)$")
EXTENSION = {0: "png", 1: "bmp", 2: "jpg"}
# Long enough for a notification the program should ignore to have been handled.
QUIET = 1.5


def make_picture(width, height, seed):
    """Gradients, solid blocks and a patch of noise: channel swaps, flipped rows and lost
    columns all show."""
    rng = random.Random(seed)
    ramp = Image.linear_gradient("L")
    image = Image.merge("RGB", (ramp.resize((width, height)),
                                ramp.rotate(90).resize((width, height)),
                                Image.new("L", (width, height), 90)))
    draw = ImageDraw.Draw(image)
    for _ in range(12):
        x0, y0 = rng.randrange(width), rng.randrange(height)
        draw.rectangle([x0, y0, x0 + rng.randrange(4, width // 3), y0 + rng.randrange(4, height // 3)],
                       fill=(rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    noise_size = (width // 4, height // 4)
    image.paste(Image.frombytes("RGB", noise_size, rng.randbytes(noise_size[0] * noise_size[1] * 3)),
                (width // 2, height // 2))
    return image


def encoded(image, pil_format, **options):
    out = io.BytesIO()
    image.save(out, pil_format, **options)
    return out.getvalue()


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_claiming(width, height):
    """A well-formed PNG header for a picture of the given size, followed by a few pixels only."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    idat = zlib.compress(b"\0" + b"\x80" * 3 * 64)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1))


def selection_targets(selection):
    """The targets the selection's owner offers, or [] while it gives no answer (xclip ignores
    other requests while it sends a large picture in increments)."""
    try:
        return run("xclip", "-o", "-selection", selection, "-t", "TARGETS", check=False, timeout=2).stdout.split()
    except subprocess.TimeoutExpired:
        return []


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


class ClipboardTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tessora-clip-")
        self.parent = os.path.join(self.tmp, "out")
        os.mkdir(self.parent)
        self.clips = os.path.join(self.parent, "clips")
        self.owners = []
        self.picture = make_picture(203, 157, seed=1)

    def tearDown(self):
        for owner in self.owners:
            if owner.poll() is None:
                owner.kill()
            owner.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, save_format=0, env=None):
        settings = f"[Capture]\nSaveImgFormat={save_format}\nSaveDir_ClipboardCapture={self.clips}/\n"
        app = Tessora(settings=settings, env=env)
        self.addCleanup(app.__exit__, None, None, None)
        return app.start()

    def offer(self, data, mime, selection="clipboard"):
        """Puts data on a selection with xclip, which serves it until another owner takes over,
        and waits until the X server names it the owner."""
        path = os.path.join(self.tmp, f"offer-{len(self.owners)}")
        with open(path, "wb") as f:
            f.write(data)
        # -quiet keeps xclip in the foreground, so the process we hold is the one serving.
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-t", mime, "-i", path],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.owners.append(owner)
        wait_for(lambda: mime in selection_targets(selection), what=f"xclip to own the {selection} with {mime}")
        return owner

    def files(self):
        return sorted(os.listdir(self.clips)) if os.path.isdir(self.clips) else []

    def wait_for_files(self, count, timeout=30):
        return wait_for(lambda: len(self.files()) >= count and self.files(), timeout=timeout,
                        what=f"{count} file(s) in the clipboard folder")

    def assert_no_new_file(self, files, quiet=QUIET):
        time.sleep(quiet)  # nothing to wait for: the point is that nothing comes
        self.assertEqual(self.files(), files)

    def switch_on(self, app):
        app.click_button(8)
        # The press reaches the program through the X server after any clipboard event that came
        # before it; a short settle keeps the next offer from racing the click itself.
        time.sleep(0.3)

    def saved_file(self, name, save_format, since):
        """Checks one file's name (local time of the notification, which came after since, and the
        extension of the format) and returns its path."""
        match = STAMPED_NAME.match(name)
        self.assertIsNotNone(match, name)
        self.assertEqual(match.group(2), EXTENSION[save_format])
        stamp = datetime.datetime.strptime(match.group(1), "%Y%m%d_%H%M%S_%f")
        self.assertLessEqual(since - datetime.timedelta(milliseconds=1), stamp, name)
        self.assertLessEqual(stamp, datetime.datetime.now(), name)
        path = os.path.join(self.clips, name)
        with Image.open(path) as image:
            self.assertEqual(image.format, {0: "PNG", 1: "BMP", 2: "JPEG"}[save_format])
        if save_format == 0:
            run("pngcheck", "-q", path)
        return path

    def assert_pixels(self, path, expected, tolerance=0):
        with Image.open(path) as image:
            self.assertEqual(image.mode, expected.mode, path)
            saved = image.convert(expected.mode)
        self.assertEqual(saved.size, expected.size)
        if tolerance == 0:
            self.assertTrue(saved.tobytes() == expected.tobytes(), f"{path} differs from the picture")
        else:
            self.assertLessEqual(max_difference(saved, expected), tolerance, path)

    # -- pictures of each offered type, in each file format ------------------------------------

    def test_each_offered_type_is_saved_as_one_file_per_change_in_each_format(self):
        def decoded(data):
            with Image.open(io.BytesIO(data)) as image:
                return image.convert("RGB")

        jpeg_source = encoded(self.picture, "JPEG", quality=95)
        gif_source = encoded(self.picture, "GIF")  # 256 colours: the reference is its own decoding
        transparent = self.picture.convert("RGBA")
        transparent.putalpha(Image.linear_gradient("L").resize(self.picture.size))
        over_white = Image.alpha_composite(Image.new("RGBA", transparent.size, "white"), transparent).convert("RGB")
        # (mime, bytes, the picture they hold, decoder tolerance of the source, the picture a PNG
        # file holds when it differs)
        offers = [
            ("image/png", encoded(self.picture, "PNG"), self.picture, 0, None),
            ("image/bmp", encoded(self.picture, "BMP"), self.picture, 0, None),
            ("image/jpeg", jpeg_source, decoded(jpeg_source), 2, None),
            ("image/gif", gif_source, decoded(gif_source), 0, None),  # a type outside the usual three
            # PNG keeps the transparency exactly; BMP and JPEG blend onto white (rounding).
            ("image/png", encoded(transparent, "PNG"), over_white, 1, transparent),
        ]
        # JPEG files are written at quality 100: a small loss only.
        for save_format, format_tolerance in ((0, 0), (1, 0), (2, 6)):
            with self.subTest(save_format=save_format):
                shutil.rmtree(self.clips, ignore_errors=True)
                app = self.start(save_format)
                self.switch_on(app)
                for count, (mime, data, expected, source_tolerance, as_png) in enumerate(offers, start=1):
                    if save_format == 0 and as_png is not None:
                        expected, source_tolerance = as_png, 0
                    since = datetime.datetime.now()
                    self.offer(data, mime)
                    files = self.wait_for_files(count)
                    self.assertEqual(len(files), count, (mime, files))
                    path = self.saved_file(files[-1], save_format, since)
                    self.assert_pixels(path, expected, source_tolerance + format_tolerance)
                self.assert_no_new_file(files)
                app.__exit__(None, None, None)

    # -- what writes nothing -----------------------------------------------------------------

    def test_text_a_switch_that_is_off_and_a_picture_already_there_write_nothing(self):
        png = encoded(self.picture, "PNG")
        app = self.start()
        self.offer(png, "image/png")  # the switch starts off
        self.assert_no_new_file([])
        self.switch_on(app)  # with a picture already on the clipboard
        self.assert_no_new_file([])
        # The picture is still on the clipboard: a change of the primary selection is no change
        # of the clipboard.
        self.offer(png, "image/png", selection="primary")
        self.assert_no_new_file([])
        self.offer(b"just some text", "UTF8_STRING")
        self.offer(f"file://{self.tmp}/picture.png\n".encode(), "text/uri-list")
        self.assert_no_new_file([])
        since = datetime.datetime.now()
        self.offer(png, "image/png")
        first = self.wait_for_files(1)
        self.offer(png, "image/png")  # the same picture again is a change of its own
        both = self.wait_for_files(2)
        self.assertEqual(len(both), 2)
        self.assertEqual(first, both[:1])
        for name in both:
            self.assert_pixels(self.saved_file(name, 0, since), self.picture)
        app.click_button(8)  # off again
        time.sleep(0.3)
        self.offer(png, "image/png")
        self.assert_no_new_file(both)

    # -- size ----------------------------------------------------------------------------------

    def test_a_4k_picture_sent_in_increments_is_saved_whole(self):
        rng = random.Random(4)
        picture = Image.frombytes("RGB", (3840, 2160), rng.randbytes(3840 * 2160 * 3))
        png = encoded(picture, "PNG", compress_level=1)
        request_limit = int(re.search(r"maximum request size:\s+(\d+)", run("xdpyinfo").stdout).group(1))
        self.assertGreater(len(png), request_limit)  # one property cannot hold it: INCR
        app = self.start()
        self.switch_on(app)
        since = datetime.datetime.now()
        self.offer(png, "image/png")
        files = self.wait_for_files(1, timeout=120)
        self.assert_pixels(self.saved_file(files[0], 0, since), picture)
        self.assert_no_new_file(files)

    # -- pictures that cannot be read ----------------------------------------------------------

    def test_a_malformed_picture_shows_an_error_box_and_the_next_good_one_is_saved(self):
        real_png = encoded(self.picture, "PNG")
        real_bmp = encoded(self.picture, "BMP")
        row = (self.picture.width * 3 + 3) // 4 * 4
        malformed = [  # (what, mime, bytes)
            ("garbage PNG", "image/png", b"\x89PNG\r\n\x1a\n" + random.Random(9).randbytes(4000)),
            ("truncated PNG", "image/png", real_png[: len(real_png) // 2]),
            # Rows are stored bottom up: the top of the picture is missing.
            ("BMP cut between rows", "image/bmp", real_bmp[: len(real_bmp) - 40 * row]),
            ("BMP cut inside a row", "image/bmp", real_bmp[:-7]),
        ]
        app = self.start()
        self.switch_on(app)
        saved = []
        for what, mime, data in malformed:
            with self.subTest(what):
                self.offer(data, mime)
                box = app.the_box()
                self.assertEqual(app.box_kind(box), "error")
                self.assertEqual(self.files(), saved)
                # Notifications go on while the box is open: a good picture is saved meanwhile,
                # and a second bad one opens no second box.
                self.offer(real_png, "image/png")
                saved = self.wait_for_files(len(saved) + 1)
                self.offer(data, mime)
                self.assert_no_new_file(saved, quiet=0.5)
                self.assertEqual(app.message_boxes(), [box])
                app.confirm(box)
                self.offer(real_png, "image/png")  # the switch is still on
                saved = self.wait_for_files(len(saved) + 1)
                self.assert_pixels(os.path.join(self.clips, saved[-1]), self.picture)
        self.assert_no_new_file(saved)
        self.assertEqual(app.message_boxes(), [])

    def test_a_picture_claiming_a_huge_size_is_refused_without_taking_the_memory(self):
        app = self.start()
        self.switch_on(app)
        self.offer(encoded(self.picture, "PNG"), "image/png")
        files = self.wait_for_files(1)
        before = resident_kb(app.proc.pid)
        self.offer(png_claiming(100000, 100000), "image/png")
        box = app.the_box()
        after = resident_kb(app.proc.pid)
        self.assertLess(after - before, 200 * 1024, f"resident memory went from {before} kB to {after} kB")
        self.assertEqual(self.files(), files)
        app.confirm(box)
        self.assertIsNone(app.proc.poll())
        self.offer(encoded(self.picture, "PNG"), "image/png")
        self.wait_for_files(2)

    # -- owners that never finish sending -----------------------------------------------------

    def misbehaving_owner(self, *args):
        owner = subprocess.Popen([CLIPBOARD_OWNER, *args], stdout=subprocess.PIPE, text=True)
        self.owners.append(owner)
        self.addCleanup(owner.stdout.close)
        self.assertEqual(owner.stdout.readline().strip(), "owned")
        return owner

    def test_an_owner_that_never_sends_holds_up_nothing_and_gives_one_box_at_a_time(self):
        series = os.path.join(self.tmp, "series")
        os.mkdir(series)
        settings = (f"[Capture]\nSaveDir_ClipboardCapture={self.clips}/\nSaveDir_SeriesCapture={series}/\n"
                    "SaveSeriesCaptureToSubDir=0\nNotSaveSimilarImage=0\nAutoSaveIntarval=200\n")
        app = Tessora(settings=settings)
        self.addCleanup(app.__exit__, None, None, None)
        app.start()
        self.switch_on(app)
        app.click_button(5)
        wait_for(lambda: len(os.listdir(series)) >= 2, what="a run under way")
        # It takes the clipboard again every 2 s: each time a change whose picture never comes.
        owner = self.misbehaving_owner("--silent", "--reclaim", "2000")
        deadline = time.monotonic() + 12
        while time.monotonic() < deadline:
            # The run goes on at its pace (a tick every 200 ms), whatever the owner does.
            before = len(os.listdir(series))
            wait_for(lambda: len(os.listdir(series)) > before, timeout=3, what="the next tick's picture")
            self.assertLessEqual(len(app.message_boxes()), 1)
            time.sleep(0.2)
        # The picture that never came: nothing written, one box (a timed-out read shows a box).
        box = app.the_box()
        self.assertEqual(self.files(), [])
        self.assertEqual(app.message_boxes(), [box])
        owner.kill()
        # The read under way when the owner went runs out its time and may show one more box.
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < 6.5:
            for box in app.message_boxes():
                app.confirm(box)
                quiet_since = time.monotonic()
            time.sleep(0.1)
        self.assertEqual(self.files(), [])
        self.offer(encoded(self.picture, "PNG"), "image/png")
        files = self.wait_for_files(1)
        self.assert_pixels(os.path.join(self.clips, files[0]), self.picture)
        self.assertEqual(app.message_boxes(), [])
        app.click_button(5)
        self.assertEqual(app.exit(), 0)

    def test_an_endless_transfer_in_increments_is_cut_and_its_memory_given_back(self):
        app = self.start()
        self.switch_on(app)
        self.offer(encoded(self.picture, "PNG"), "image/png")
        files = self.wait_for_files(1)
        before = resident_kb(app.proc.pid)
        started = time.monotonic()
        owner = self.misbehaving_owner("--endless")
        box = app.the_box()
        self.assertGreaterEqual(time.monotonic() - started, 4.5)  # cut at 5 s, not before
        owner.kill()
        after = resident_kb(app.proc.pid)
        self.assertLess(after - before, 64 * 1024, f"resident memory went from {before} kB to {after} kB")
        self.assertEqual(self.files(), files)
        app.confirm(box)
        self.offer(encoded(self.picture, "PNG"), "image/png")
        self.wait_for_files(2)

    def test_a_picture_offered_only_as_tiff_is_saved(self):
        app = self.start()
        self.switch_on(app)
        since = datetime.datetime.now()
        self.offer(encoded(self.picture, "TIFF"), "image/tiff")
        files = self.wait_for_files(1)
        self.assert_pixels(self.saved_file(files[0], 0, since), self.picture)

    # -- the folder ----------------------------------------------------------------------------

    def test_the_folder_is_made_again_when_deleted_and_the_open_button_runs_the_desktop_opener(self):
        opener_dir = os.path.join(self.tmp, "bin")
        os.mkdir(opener_dir)
        record = os.path.join(self.tmp, "opened.txt")
        with open(os.path.join(opener_dir, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
        os.chmod(os.path.join(opener_dir, "xdg-open"), 0o755)
        app = self.start(env={"PATH": opener_dir + ":" + os.environ["PATH"]})
        self.assertTrue(os.path.isdir(self.clips))  # made at start
        png = encoded(self.picture, "PNG")

        app.click_button(9)
        opened = wait_for(lambda: os.path.exists(record) and read_lines(record),
                          what="the opener to be run")
        self.assertEqual(opened, [f"file://{self.clips}/"])

        self.switch_on(app)
        shutil.rmtree(self.clips)
        self.offer(png, "image/png")
        files = self.wait_for_files(1)
        self.assert_pixels(os.path.join(self.clips, files[0]), self.picture)

        # Only the last level is made: without its parent the picture fails with a message, and
        # the switch stays on for the next one.
        shutil.rmtree(self.parent)
        self.offer(png, "image/png")
        app.confirm(app.the_box())
        self.assertFalse(os.path.exists(self.parent))
        os.mkdir(self.parent)
        self.offer(png, "image/png")
        self.assertEqual(len(self.wait_for_files(1)), 1)

        # Without the folder the button opens nothing and says so.
        shutil.rmtree(self.clips)
        app.click_button(9)
        app.confirm(app.the_box())
        self.assertEqual(read_lines(record), opened)
        self.assertFalse(os.path.exists(self.clips))

if __name__ == "__main__":
    unittest.main()
