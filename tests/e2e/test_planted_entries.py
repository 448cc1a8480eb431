"""Files met in folders that are not the program's alone: links planted by another user at the
names a capture or the settings file will take, a FIFO or a device as the settings file, and the
temporary files a killed program left behind. The program never follows or replaces what it did
not make, never blocks on it, and removes only what its own writes left."""

import datetime
import os
import pwd
import shutil
import signal
import stat
import tempfile
import unittest

from PIL import Image

from harness import PROGRAM_FILES, give_to_runner, make_busy_picture, runner_ids, set_root_picture, wait_for
from test_faults import UserTessora

# The name form of the program's hidden temporary files.
LEFTOVER = ".tessora-k1LLedWr1ter.tmp"


def another_user():
    """A user who is neither root nor the program's user: the one who plants entries."""
    runner_uid, _ = runner_ids()
    for name in ("daemon", "bin", "sys"):
        try:
            entry = pwd.getpwnam(name)
        except KeyError:
            continue
        if entry.pw_uid not in (0, runner_uid):
            return entry.pw_uid, entry.pw_gid
    return 12345, 12345


def plant(path, target, owner):
    os.symlink(target, path)
    os.lchown(path, *owner)


def stamp(moment):
    return moment.strftime("%Y%m%d_%H%M%S_") + f"{moment.microsecond // 1000:03d}"


class PlantedEntriesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-planted-")
        os.chmod(cls.tmp, 0o755)
        desktop = os.path.join(cls.tmp, "desktop.png")
        make_busy_picture(desktop, seed=5)
        set_root_picture(desktop)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("entries of another user can only be planted as root")

    def shared_folder(self, name):
        """A sticky folder everybody can write, like /tmp."""
        parent = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(parent, 0o755)
        folder = os.path.join(parent, name)
        os.mkdir(folder)
        os.chmod(folder, 0o1777)
        return folder

    def victim(self, folder):
        """A file of the program's user, which the planted links point at."""
        path = os.path.join(folder, "precious.txt")
        with open(path, "wb") as f:
            f.write(b"the user's own words")
        give_to_runner(path)
        return path

    def test_links_planted_at_the_next_capture_names_are_neither_followed_nor_replaced(self):
        shared = self.shared_folder("shots")
        settings = f"[Capture]\nSaveDir_SnglCapture={shared}/\nSaveSingleCaptureToSubDir=0\n"
        with UserTessora(settings=settings) as app:
            victim = self.victim(app.cwd)
            owner = another_user()
            # Every millisecond of the next 20 seconds: the capture cannot miss them.
            start = datetime.datetime.now()
            planted = set()
            for ms in range(0, 20000):
                name = stamp(start + datetime.timedelta(milliseconds=ms)) + ".png"
                plant(os.path.join(shared, name), victim, owner)
                planted.add(name)
            app.click_button(1)
            made = wait_for(lambda: [e for e in os.listdir(shared) if e not in planted],
                            what="the capture")
            self.assertEqual(len(made), 1, made)
            self.assertRegex(made[0], r"^\d{8}_\d{6}_\d{3}_1\.png$")
            self.assertIn(made[0].replace("_1.png", ".png"), planted)
            with Image.open(os.path.join(shared, made[0])) as picture:
                picture.load()
            with open(victim, "rb") as f:
                self.assertEqual(f.read(), b"the user's own words")
            self.assertTrue(all(os.path.islink(os.path.join(shared, n)) for n in planted))
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)

    def test_link_planted_at_the_settings_file_in_a_shared_folder_is_not_written_through(self):
        with UserTessora(settings=None) as app:
            app.kill()
            victim = self.victim(app.cwd)
            os.chmod(app.dir, 0o1777)
            plant(app.ini, victim, another_user())
            app.start()
            app.click_button(13)
            box = app.the_box()
            self.assertEqual(app.box_kind(box), "error")
            app.confirm(box)
            self.assertEqual(app.wait_exit(), 0)
            with open(victim, "rb") as f:
                self.assertEqual(f.read(), b"the user's own words")
            self.assertEqual(os.readlink(app.ini), victim)
            self.assertEqual(sorted(os.listdir(app.dir)), sorted(["log.txt", "tessora.ini", "work", *PROGRAM_FILES]))

    def test_fifo_or_device_as_the_settings_file_starts_with_the_defaults_and_is_left_alone(self):
        for kind in ("fifo", "/dev/zero", "/dev/urandom"):
            with self.subTest(kind):
                with UserTessora(settings=None) as app:
                    app.kill()
                    if kind == "fifo":
                        os.mkfifo(app.ini)
                        give_to_runner(app.ini)
                    else:
                        os.symlink(kind, app.ini)
                    app.start()  # the frame appears: nothing waited for or read without end
                    self.assertTrue(os.path.isdir(os.path.join(app.cwd, "SingleImg")))
                    app.click_button(13)
                    box = app.the_box()
                    self.assertEqual(app.box_kind(box), "error")
                    app.confirm(box)
                    self.assertEqual(app.wait_exit(), 0)
                    if kind == "fifo":
                        self.assertTrue(stat.S_ISFIFO(os.lstat(app.ini).st_mode))
                    else:
                        self.assertEqual(os.readlink(app.ini), kind)

    def test_temporary_files_of_a_killed_run_go_with_the_next_write_and_nothing_else_does(self):
        shots = os.path.join(tempfile.mkdtemp(dir=self.tmp), "shots")
        os.chmod(os.path.dirname(shots), 0o755)
        os.mkdir(shots)
        give_to_runner(shots)
        settings = (f"[Capture]\nSaveDir_SeriesCapture={shots}/\nSaveSeriesCaptureToSubDir=0\n"
                    f"SaveDir_SnglCapture={shots}/\nSaveSingleCaptureToSubDir=0\n"
                    "SaveImgFormat=1\nNotSaveSimilarImage=0\nAutoSaveIntarval=100\n")
        with UserTessora(settings=settings) as app:
            # A run of large BMP pictures, killed in the middle of one of them.
            app.click_button(5)
            wait_for(lambda: len(os.listdir(shots)) >= 5, what="five pictures")
            os.kill(app.proc.pid, signal.SIGKILL)
            app.proc.wait()
            app.log.close()
            for name in os.listdir(shots):
                self.assertRegex(name, r"^\d{8}_\d{6}_\d{3}(_\d+)?\.bmp$")
                with Image.open(os.path.join(shots, name)) as picture:
                    picture.load()  # whole: a cut file raises here

            # What a killed writer leaves where files cannot be unnamed, beside files that only
            # look alike, and one of another user.
            mine = {LEFTOVER: shots, ".tessora-0therF0lder0.tmp": app.dir}
            others = {"notes.tmp": shots, ".tessora-short.tmp": shots,
                      ".tessora-k1LLedWr1ter.tmp.bmp": shots, ".tessora-n0tTheUser00.tmp": shots}
            for name, folder in list(mine.items()) + list(others.items()):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"half written")
                give_to_runner(os.path.join(folder, name))
            os.chown(os.path.join(shots, ".tessora-n0tTheUser00.tmp"), *another_user())
            before = set(os.listdir(shots))

            app.start()
            self.assertTrue(os.path.exists(os.path.join(shots, LEFTOVER)))  # nothing written yet
            app.click_button(1)
            new = wait_for(lambda: set(os.listdir(shots)) - before, what="the capture")
            self.assertEqual(len(new), 1, new)
            self.assertFalse(os.path.exists(os.path.join(shots, LEFTOVER)))
            for name in others:
                self.assertTrue(os.path.exists(os.path.join(shots, name)), name)
            self.assertTrue(os.path.exists(os.path.join(app.dir, ".tessora-0therF0lder0.tmp")))
            self.assertEqual(app.exit(), 0)  # writes the settings file beside it
            self.assertEqual(sorted(os.listdir(app.dir)), sorted(["log.txt", "tessora.ini", "work", *PROGRAM_FILES]))


if __name__ == "__main__":
    unittest.main()
