"""Faults met for real by the real program: a locked capture folder, folders deleted during a
continuous run, a full disk, a read-only settings file and malformed settings files. Whatever
happens: no crash, no partial or temporary file left, older files intact, a box of the right kind,
and the program works again once the cause is gone."""

import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from harness import (CAPTURE_SIZE, PROGRAM_FILES, TESSORA_BIN, Tessora, UserTessora, copy_program, give_to_runner, make_busy_picture, run, screenshot,
                     set_root_picture, setting_keys, wait_for)

KEYS = setting_keys()


def all_entries(folder):
    """Every file and folder under folder, hidden ones included, relative to it."""
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in dirs + files]
    return sorted(found)


def remove_at_once(folder):
    """Takes the folder away in one step (a file being written into it then fails)."""
    gone = folder + "-gone"
    os.rename(folder, gone)
    shutil.rmtree(gone, ignore_errors=True)


def assert_complete_pictures(test, folder, extension=".png"):
    """Every file under folder is a whole picture of the capture's size."""
    for name in all_entries(folder):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            continue
        test.assertTrue(name.endswith(extension), f"a stray file: {name}")
        with Image.open(path) as picture:
            picture.load()  # decodes every row: a cut file raises here
            test.assertEqual(picture.size, CAPTURE_SIZE, name)


class FaultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-faults-")
        os.chmod(cls.tmp, 0o755)  # the program's user reaches its folders through it
        # A desktop whose pictures compress to about 100 KB as PNG.
        desktop = os.path.join(cls.tmp, "desktop.png")
        make_busy_picture(desktop, seed=11)
        set_root_picture(desktop)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def folder_for_runner(self, name):
        """A folder the program's user owns, reachable by that user."""
        parent = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(parent, 0o755)
        folder = os.path.join(parent, name)
        os.mkdir(folder)
        give_to_runner(parent, folder)
        self.addCleanup(os.chmod, folder, 0o755)
        return folder

    def test_locked_capture_folder_shows_a_box_leaves_nothing_and_works_once_unlocked(self):
        # Plain folder: the file cannot be made (standard error box). Dated folder on: the dated
        # folder cannot be made inside the locked one (the folder message).
        for subdir, kind in ((0, "error"), (1, "message")):
            with self.subTest(SaveSingleCaptureToSubDir=subdir):
                shots = self.folder_for_runner("shots")
                with open(os.path.join(shots, "older.png"), "wb") as f:
                    f.write(b"older capture")
                os.chmod(shots, 0o555)
                settings = f"[Capture]\nSaveDir_SnglCapture={shots}/\nSaveSingleCaptureToSubDir={subdir}\n"
                with UserTessora(settings=settings) as app:
                    app.click_button(1)
                    box = app.the_box()
                    self.assertEqual(app.box_kind(box), kind)
                    self.assertEqual(all_entries(shots), ["older.png"])
                    app.confirm(box)
                    self.assertIsNone(app.proc.poll())

                    os.chmod(shots, 0o755)
                    app.click_button(1)
                    wait_for(lambda: len(all_entries(shots)) > (1 if subdir == 0 else 2),
                             what="the capture after unlocking")
                    self.assertEqual(app.message_boxes(), [])
                    with open(os.path.join(shots, "older.png"), "rb") as f:
                        self.assertEqual(f.read(), b"older capture")
                    os.remove(os.path.join(shots, "older.png"))
                    assert_complete_pictures(self, shots)
                    self.assertEqual(app.exit(), 0)

    def button_look(self, app, number):
        """The pixels of a toolbar button, with the pointer away from the toolbar."""
        run("xdotool", "mousemove", "5", "5")
        bx, by = app.button_centre(number)
        return screenshot().crop((bx - 20, by - 15, bx + 20, by + 15)).tobytes()

    def drawn_button_look(self, app, number):
        """The look of a button once the strip has been drawn and stays as it is."""
        sx, sy, sw, sh = app.strip_rect()
        wait_for(lambda: screenshot().getpixel((sx + 5, sy + 5)) == (240, 240, 240),
                 what="the grey strip")

        def settled():
            first = self.button_look(app, number)
            time.sleep(0.3)
            return first if self.button_look(app, number) == first else None
        return wait_for(settled, what="the toolbar drawn")

    def test_series_folder_deleted_during_a_run_is_made_again_by_the_next_tick(self):
        series = self.folder_for_runner("series")
        settings = (f"[Capture]\nSaveDir_SeriesCapture={series}/\nSaveSeriesCaptureToSubDir=0\n"
                    "NotSaveSimilarImage=0\nAutoSaveIntarval=200\n")
        with UserTessora(settings=settings) as app:
            idle = self.drawn_button_look(app, 5)
            app.click_button(5)
            wait_for(lambda: len(all_entries(series)) >= 2, what="two pictures")
            remove_at_once(series)

            def folder_back():
                # A tick that was writing while the folder went away reports that file and ends
                # the run; a new press starts another.
                for box in app.message_boxes():
                    self.assertEqual(app.box_kind(box), "error")
                    app.confirm(box)
                    wait_for(lambda: self.button_look(app, 5) == idle, what="the idle button")
                    app.click_button(5)
                return os.path.isdir(series) and len(all_entries(series)) >= 2

            wait_for(folder_back, what="the folder again, with pictures")
            self.assertEqual(app.message_boxes(), [])
            app.click_button(5)
            wait_for(lambda: self.button_look(app, 5) == idle, what="the run stopped")
            assert_complete_pictures(self, series)
            self.assertEqual(app.exit(), 0)

    def test_run_at_100_ms_whose_folder_cannot_be_made_ends_with_one_box_and_the_toolbar_answers(self):
        series = self.folder_for_runner("series")
        settings = (f"[Capture]\nSaveDir_SeriesCapture={series}/\nSaveSeriesCaptureToSubDir=1\n"
                    "NotSaveSimilarImage=0\nAutoSaveIntarval=100\n")
        with UserTessora(settings=settings) as app:
            idle = self.drawn_button_look(app, 5)
            app.click_button(5)
            first = wait_for(lambda: [e for e in all_entries(series) if e.endswith(".png")],
                             what="the first picture")
            run_folder = os.path.dirname(first[0])
            self.assertRegex(run_folder, r"^\d{8}_\d{4}$")
            # The run's folder and its parent go: the folder cannot be made again.
            remove_at_once(series)

            # One box (the folder message, or the error of a tick caught writing), behind which
            # the run is over: the button shows its idle picture again.
            box = app.the_box()
            self.assertEqual(len(app.message_boxes()), 1)
            wait_for(lambda: self.button_look(app, 5) == idle, what="the idle button behind the box")
            app.confirm(box)
            self.assertFalse(os.path.exists(series))

            # The toolbar answers at once: a new run starts once the folder is back, and stops.
            os.mkdir(series)
            give_to_runner(series)
            app.click_button(5)
            wait_for(lambda: len([e for e in all_entries(series) if e.endswith(".png")]) >= 2,
                     what="pictures of a new run")
            app.click_button(5)
            wait_for(lambda: self.button_look(app, 5) == idle, what="the run stopped by its button")
            self.assertEqual(app.message_boxes(), [])
            for folder in os.listdir(series):
                self.assertRegex(folder, r"^\d{8}_\d{4}$")
            assert_complete_pictures(self, series)
            self.assertEqual(app.exit(), 0)

    def test_full_disk_shows_the_reason_leaves_no_partial_file_and_works_once_space_is_free(self):
        shots = self.folder_for_runner("small")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=300k,mode=0777", "tmpfs", shots],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a 300 KB tmpfs here: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", shots], capture_output=True)
        settings = f"[Capture]\nSaveDir_SnglCapture={shots}/\nSaveSingleCaptureToSubDir=0\n"
        with UserTessora(settings=settings) as app:
            saved = 0
            while not app.message_boxes():
                self.assertLess(saved, 20, "300 KB never filled up")
                before = len(all_entries(shots))
                app.click_button(1)
                wait_for(lambda: len(all_entries(shots)) > before or app.message_boxes(),
                         what="a picture or a box")
                saved = len(all_entries(shots))
                time.sleep(1.0)  # past the time stamp's millisecond and the flash
            box = app.the_box()
            self.assertEqual(app.box_kind(box), "error")
            self.assertGreaterEqual(saved, 1, "not even one picture fitted")
            self.assertEqual(len(all_entries(shots)), saved)
            assert_complete_pictures(self, shots)
            app.confirm(box)

            for name in all_entries(shots):
                os.remove(os.path.join(shots, name))
            app.click_button(1)
            wait_for(lambda: all_entries(shots), what="a picture after freeing space")
            self.assertEqual(app.message_boxes(), [])
            assert_complete_pictures(self, shots)
            self.assertEqual(app.exit(), 0)

    def mount_exfat(self):
        """A 4 MB exFAT volume through FUSE, as a USB stick is mounted; its folder."""
        image = os.path.join(self.tmp, "stick.img")
        with open(image, "wb") as f:
            f.truncate(4 << 20)
        run("mkfs.exfat", image)
        loop = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
        if loop.returncode != 0:
            self.skipTest(f"no loop device here: {loop.stderr.strip()}")
        device = loop.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "-d", device], capture_output=True)
        stick = tempfile.mkdtemp(dir=self.tmp)
        mounted = subprocess.run(["mount.exfat-fuse", device, stick], capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount exFAT through FUSE here: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", stick], capture_output=True)
        return stick

    def test_pictures_are_saved_whole_on_exfat_which_has_no_links_nor_a_no_replace_rename(self):
        stick = self.mount_exfat()
        settings = (f"[Capture]\nSaveDir_SnglCapture={stick}/\nSaveSingleCaptureToSubDir=0\n"
                    f"SaveDir_SeriesCapture={stick}/\nSaveSeriesCaptureToSubDir=0\n"
                    "NotSaveSimilarImage=0\nAutoSaveIntarval=100\n")
        with Tessora(settings=settings) as app:
            for count in (1, 2):
                app.click_button(1)
                wait_for(lambda: len([n for n in all_entries(stick) if n.endswith(".png")]) == count,
                         what=f"picture {count}")
                time.sleep(1.0)  # past the time stamp's millisecond and the flash
            self.assertEqual(app.message_boxes(), [])
            # A run until the volume is full: the picture that did not fit is not left cut short.
            app.click_button(5)
            app.confirm(app.the_box(timeout=120))
            assert_complete_pictures(self, stick)
            self.assertGreater(len(all_entries(stick)), 2)
            self.assertEqual(app.exit(), 0)
            with open(os.path.join(app.dir, "log.txt")) as log:
                self.assertIn("written directly under their names", log.read())

    def test_settings_file_that_cannot_be_written_stays_intact_and_the_program_ends(self):
        original = b"; mine\r\n[Other]\r\nKeep=1\r\n[Capture]\r\nAutoSaveIntarval=750\r\n"
        # (file mode, folder mode, written): a writable file in a read-only folder is written
        # directly; a read-only file is never replaced, whatever its folder allows.
        for file_mode, folder_mode, written in ((0o444, 0o555, False), (0o444, 0o755, False),
                                                (0o644, 0o555, True)):
            with self.subTest(file=oct(file_mode), folder=oct(folder_mode)):
                with UserTessora(settings=original) as app:
                    os.chmod(app.ini, file_mode)
                    os.chmod(app.dir, folder_mode)
                    app.click_button(13)
                    if not written:
                        box = app.the_box()
                        self.assertEqual(app.box_kind(box), "error")
                        app.confirm(box)
                    self.assertEqual(app.wait_exit(), 0)
                    self.assertEqual(sorted(os.listdir(app.dir)), sorted(["log.txt", "tessora.ini", "work", *PROGRAM_FILES]))
                    with open(app.ini, "rb") as f:
                        after = f.read()
                    if not written:
                        self.assertEqual(after, original)
                        continue
                    self.assertTrue(after.startswith(original))
                    added = after[len(original):].decode().split("\r\n")
                    self.assertEqual([line.split("=", 1)[0] for line in added if line],
                                     [k for k in KEYS if k != "AutoSaveIntarval"])

    def test_exit_whose_settings_cannot_be_written_shows_its_box_and_ends_with_0(self):
        """The box opens after the other windows are gone: neither a tick of a run nor the end of
        a single capture's acknowledgement may run in its loop."""
        series = self.folder_for_runner("series")
        shots = self.folder_for_runner("shots")
        base = (f"[Capture]\nSaveDir_SeriesCapture={series}/\nSaveSeriesCaptureToSubDir=0\n"
                f"SaveDir_SnglCapture={shots}/\nSaveSingleCaptureToSubDir=0\n"
                "NotSaveSimilarImage=0\nAutoSaveIntarval=200\n")
        # (what, settings file present, how the exit comes)
        for what, with_file, during in (("read-only file, during a run", True, "run"),
                                        ("read-only file, right after a capture", True, "capture"),
                                        ("installed in a locked folder, during a run", False, "run"),
                                        ("installed in a locked folder, right after a capture", False, "capture")):
            with self.subTest(what):
                for folder in (series, shots):
                    for name in os.listdir(folder):
                        os.remove(os.path.join(folder, name))
                with UserTessora(settings=base if with_file else None) as app:
                    if with_file:
                        os.chmod(app.ini, 0o444)
                    os.chmod(app.dir, 0o555)
                    if during == "run":
                        app.click_button(5)
                        # Without a settings file the run has the default folder and skips
                        # near-duplicates: its ticks still run, one picture shows it started.
                        folder = series if with_file else os.path.join(app.cwd, "SeriesImg")
                        wait_for(lambda: len(all_entries(folder)) >= 2, what="a run under way")
                        app.click_button(13)
                    else:
                        # Both presses in one go: the exit comes well inside the 200 ms flash.
                        (x1, y1), (x13, y13) = app.button_centre(1), app.button_centre(13)
                        run("xdotool", "mousemove", str(x1), str(y1), "click", "1",
                            "mousemove", str(x13), str(y13), "click", "1")
                    wait_for(lambda: app.message_boxes() or app.proc.poll() is not None,
                             what="the exit's box")
                    # Ticks and the flash's end would fall due many times meanwhile.
                    deadline = time.monotonic() + 3.0
                    while time.monotonic() < deadline:
                        self.assertIsNone(app.proc.poll(), "the program ended while its box was open")
                        time.sleep(0.1)
                    box = app.the_box()
                    self.assertEqual(app.box_kind(box), "error")
                    app.confirm(box)
                    self.assertEqual(app.wait_exit(), 0)
                    if not with_file:
                        self.assertFalse(os.path.exists(app.ini))

    def test_killed_while_writing_bmp_files_leaves_only_whole_pictures(self):
        series = self.folder_for_runner("series")
        settings = (f"[Capture]\nSaveDir_SeriesCapture={series}/\nSaveSeriesCaptureToSubDir=0\n"
                    "NotSaveSimilarImage=0\nAutoSaveIntarval=20\nSaveImgFormat=1\n")
        rng = random.Random(17)
        with UserTessora(settings=settings) as app:
            for _ in range(8):
                app.start()
                before = len(all_entries(series))
                app.click_button(5)
                wait_for(lambda: len(all_entries(series)) > before, what="a run writing")
                time.sleep(rng.uniform(0.0, 0.5))  # a moment somewhere inside a write
                app.proc.kill()  # SIGKILL: no chance to clean up
                app.proc.wait()
                app.log.close()
            self.assertGreater(len(all_entries(series)), 8)
            assert_complete_pictures(self, series, ".bmp")

    def test_files_folders_and_the_settings_file_follow_the_umask(self):
        for umask in (0o022, 0o077):
            with self.subTest(umask=oct(umask)):
                app = UserTessora()  # no settings file: the defaults, and a new file at exit
                self.addCleanup(app.__exit__, None, None, None)
                previous = os.umask(umask)  # inherited by the program
                try:
                    app.start()
                finally:
                    os.umask(previous)
                app.click_button(1)
                shots = os.path.join(app.cwd, "SingleImg")
                picture = wait_for(lambda: [e for e in all_entries(shots) if e.endswith(".png")],
                                   what="a picture")[0]
                self.assertEqual(app.exit(), 0)
                self.assertEqual(self.mode(os.path.join(shots, picture)), 0o666 & ~umask)
                self.assertEqual(self.mode(os.path.join(shots, os.path.dirname(picture))), 0o777 & ~umask)
                self.assertEqual(self.mode(shots), 0o777 & ~umask)
                self.assertEqual(self.mode(app.ini), 0o666 & ~umask)

    @staticmethod
    def mode(path):
        return os.stat(path).st_mode & 0o777

    def test_settings_file_on_a_full_disk_stays_intact_and_is_written_once_there_is_space(self):
        small = self.folder_for_runner("small")
        # Room for the program (above 1 MB in a Release build) and its settings file; the rest
        # is filled up below.
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,mode=0777", "tmpfs", small],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"cannot mount a 4 MB tmpfs here: {mounted.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", small], capture_output=True)
        original = b"; padding\n" * 1000 + b"[Capture]\nAutoSaveIntarval=750\n"
        with UserTessora(settings=original) as app:
            # The program and its settings file on the small disk, which is then filled up.
            # (The program's library, where the build makes one, stays off it: a link to it.)
            copy_program(small, source=app.bin, link_library=True)
            shutil.copy2(app.ini, os.path.join(small, "tessora.ini"))
            for name in ("tessora", "tessora.ini"):
                give_to_runner(os.path.join(small, name))
            app.bin, app.ini = os.path.join(small, "tessora"), os.path.join(small, "tessora.ini")
            filler = os.path.join(small, "filler")
            fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"\0" * 4096):
                    pass
            except OSError:
                pass
            finally:
                os.close(fd)
            for attempt in ("full", "space again"):
                app.start()
                app.click_button(13)
                if attempt == "full":
                    box = app.the_box()
                    self.assertEqual(app.box_kind(box), "error")
                    app.confirm(box)
                self.assertEqual(app.wait_exit(), 0)
                with open(app.ini, "rb") as f:
                    after = f.read()
                if attempt == "full":
                    self.assertEqual(after, original)
                    self.assertEqual(sorted(os.listdir(small)), sorted(["filler", "tessora.ini", *PROGRAM_FILES]))
                    os.remove(filler)
                    app.log.close()
            self.assertTrue(after.startswith(original))
            self.assertEqual(after.count(b"\n") - original.count(b"\n"), len(KEYS) - 1)

    def test_malformed_settings_files_start_and_are_completed_at_exit(self):
        rng = random.Random(20240501)
        garbage = b"\x00" + bytes(rng.randrange(256) for _ in range(1_000_000)) + b"\x00" * 1000
        filler = b"[Filler]\n" + b"".join(b"F%d=%s\n" % (i, b"x" * 90) for i in range(530_000))
        large = filler + b"[Capture]\nAutoSaveIntarval=0x7D0\nThresholdSimilarity=42\n"
        duplicates = b"[Capture]\n" + b"".join(b"AutoSavePeriod=%d\n" % (i + 5) for i in range(10_000))
        cases = (("binary garbage", garbage, {}),
                 ("50 MB", large, {"AutoSaveIntarval": "2000", "ThresholdSimilarity": "42"}),
                 ("10 000 duplicate keys", duplicates, {"AutoSavePeriod": "5"}))
        self.assertGreater(len(large), 50_000_000)
        for name, content, expected in cases:
            with self.subTest(name):
                with UserTessora(settings=content, frame_timeout=90) as app:
                    self.assertEqual(app.exit(timeout=90), 0)
                    with open(app.ini, "rb") as f:
                        after = f.read()
                    defaults = {"AutoSaveIntarval": "1000", "AutoSavePeriod": "60", "SaveImgFormat": "0",
                                "ThresholdSimilarity": "100", "NotSaveSimilarImage": "1",
                                "SaveSingleCaptureToSubDir": "1", "IncldCntrlArea_SnglCapture": "0",
                                "SaveDir_SnglCapture": os.path.join(app.cwd, "SingleImg") + "/",
                                "ClipboardCapture": "0"}
                    values = self.values_after(content, after)
                    self.assertEqual(sorted(values), sorted(KEYS))
                    for key, value in dict(defaults, **expected).items():
                        self.assertEqual(values[key], value, key)

    def values_after(self, before, after):
        """The keys the exit wrote: every byte before them is the old file's."""
        if before.startswith(b"[Capture]\n"):  # edited in place, keys added after the last one
            self.assertTrue(after.startswith(before))
            lines = before.decode().splitlines()[1:2] + after[len(before):].decode().splitlines()
        elif b"\n[Capture]\n" in before:
            head, tail = before.split(b"\n[Capture]\n")
            self.assertTrue(after.startswith(head + b"\n[Capture]\n"))
            lines = after[len(head) + len(b"\n[Capture]\n"):].decode().splitlines()
        else:  # a section of its own at the end
            self.assertTrue(after.startswith(before))
            lines = after[len(before):].decode().splitlines()
            lines = [line for line in lines if line and line != "[Capture]"]
        return dict(line.split("=", 1) for line in lines if line)


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_the_program_says_so_and_ends_with_an_error_status(self):
        free_display = next(f":{n}" for n in range(4071, 4171)
                            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"))
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        for what, display, said in (("no DISPLAY", None, "DISPLAY"), ("no server", free_display, free_display)):
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                env = dict(environment, **({"DISPLAY": display} if display else {}))
                done = subprocess.run([TESSORA_BIN], cwd=folder, env=env, capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)  # not a signal: no abort, no core
                self.assertIn("接続できません", done.stderr)
                self.assertIn(said, done.stderr)
                self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
