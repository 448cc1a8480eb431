"""The command line: tessora --capture, --series, --clipboard, --show and --quit drive the running
program of the same user on the same display; errors and other users are turned away."""

import glob
import os
import re
import shutil
import socket
import stat
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from harness import (CAPTURE_SIZE, PROGRAM_LIBRARY, TESSORA_BIN, Tessora, UserTessora, as_runner, copy_program,
                     count_once_quiet,
                     give_to_runner, is_viewable, make_busy_picture, max_difference, run, runner_ids, set_root_picture, wait_for)

# Runs the program's library past the executable's quick path (none where the build makes no library).
PROGRAM_ENTRY = os.environ.get("PROGRAM_ENTRY")
# All the executable may link: a command for the running program loads no toolkit.
FRONT_END_LIBRARIES = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1", "libdl.so.2"}

# The exit statuses the README lists.
SUCCESS, FAILED, USAGE, NOT_RUNNING = 0, 1, 2, 3


def image_files(folder):
    return sorted(f for f in glob.glob(os.path.join(folder, "**", "*.*"), recursive=True) if os.path.isfile(f))


def settled_count(folder, quiet=1.0, timeout=20):
    """The number of pictures in folder once none has come for quiet seconds."""
    return count_once_quiet(lambda: len(image_files(folder)), quiet, timeout, f"pictures in {folder}")


def display_tag():
    display = os.environ["DISPLAY"]
    return display.split(".")[0] if display.rfind(".") > display.rfind(":") else display


class CommandLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tessora-cli-")
        os.chmod(cls.tmp, 0o755)  # another user reaches the folders under it
        # The build folder may be closed to other users (a checkout in a private folder): the
        # other user runs a copy of the program from here.
        cls.runner_bin = copy_program(cls.tmp)
        os.chmod(cls.runner_bin, 0o755)
        cls.desktop_path = os.path.join(cls.tmp, "desktop.png")
        cls.desktop = make_busy_picture(cls.desktop_path, seed=5)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        set_root_picture(self.desktop_path)
        # Every test has a runtime folder of its own, so no other program's socket is in reach.
        self.runtime = tempfile.mkdtemp(dir=self.tmp)
        self.owners = []

    def tearDown(self):
        for owner in self.owners:
            owner.kill()
            owner.wait()

    def folder(self):
        folder = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(folder, 0o755)
        return folder

    def tessora(self, *args, env=None, timeout=60):
        """A command-line call as the test's user, in the test's runtime folder."""
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, **(env or {}))
        return subprocess.run([TESSORA_BIN, *args], env=env, capture_output=True, text=True, timeout=timeout)

    def tessora_as_runner(self, *args, runtime):
        env = {"DISPLAY": os.environ["DISPLAY"], "HOME": "/", "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8"}
        return subprocess.run(as_runner([self.runner_bin, *args], env=env), capture_output=True, text=True,
                              timeout=60)

    def offer_picture(self, path):
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.owners.append(owner)
        wait_for(lambda: "image/png" in run("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS",
                                            check=False, timeout=5).stdout.split(),
                 what="xclip to own the clipboard")

    def test_each_command_acts_on_the_running_program(self):
        shots, series, clips = self.folder(), self.folder(), self.folder()
        settings = (f"[Capture]\nSaveDir_SnglCapture={shots}/\nSaveDir_SeriesCapture={series}/\n"
                    f"SaveDir_ClipboardCapture={clips}/\nAutoSaveIntarval=100\nNotSaveSimilarImage=0\n")
        with Tessora(settings=settings, env={"XDG_RUNTIME_DIR": self.runtime}) as app:
            cx, cy, cw, ch = app.client_rect()
            # The capture answers with the saved file's absolute path: exactly the frame's inside.
            done = self.tessora("--capture")
            self.assertEqual(done.returncode, SUCCESS, done.stderr)
            path = done.stdout.strip()
            self.assertTrue(os.path.isabs(path), path)
            self.assertEqual(image_files(shots), [path])
            with Image.open(path) as picture:
                self.assertEqual(picture.size, CAPTURE_SIZE)
                expected = self.desktop.crop((cx, cy, cx + cw, cy + CAPTURE_SIZE[1]))
                self.assertEqual(max_difference(picture, expected), 0)

            # A run starts and stops; start while running and stop while stopped change nothing.
            for args, running in ((("--series", "start"), True), (("--series", "start"), True),
                                  (("--series", "stop"), False), (("--series", "stop"), False),
                                  (("--series", "toggle"), True), (("--series=toggle",), False)):
                with self.subTest(args=args):
                    self.assertEqual(self.tessora(*args).returncode, SUCCESS)
                    before = len(image_files(series))
                    if running:
                        wait_for(lambda: len(image_files(series)) >= before + 3, what="the run's pictures")
                    else:
                        count = settled_count(series)
                        time.sleep(0.5)  # ten ticks' time: nothing may come
                        self.assertEqual(len(image_files(series)), count)

            # The clipboard switch: a picture offered while it is off is never written.
            picture = os.path.join(self.tmp, "offer.png")
            self.desktop.crop((0, 0, 64, 48)).save(picture)
            self.assertEqual(self.tessora("--clipboard", "on").returncode, SUCCESS)
            self.offer_picture(picture)
            wait_for(lambda: len(image_files(clips)) == 1, what="the clipboard picture")
            self.assertEqual(self.tessora("--clipboard", "toggle").returncode, SUCCESS)
            self.offer_picture(picture)
            # The notice of a change comes through the X server, the switch through the command
            # line: on a busy machine the notice may still be on its way when the switch turns
            # on again. A user copies and clicks seconds apart; so does this.
            time.sleep(1.0)
            self.assertEqual(self.tessora("--clipboard=toggle").returncode, SUCCESS)
            self.offer_picture(picture)
            wait_for(lambda: len(image_files(clips)) >= 2, what="the picture after switching on again")
            self.assertEqual(len(image_files(clips)), 2)
            self.assertEqual(self.tessora("--clipboard", "off").returncode, SUCCESS)

            # --show brings a minimised frame back.
            app.click_button(11)
            wait_for(lambda: not is_viewable(app.frame), what="the frame to be minimised")
            self.assertEqual(self.tessora("--show").returncode, SUCCESS)
            wait_for(lambda: is_viewable(app.frame), what="the frame to come back")
            self.assertEqual(app.message_boxes(), [])

            # --quit ends as the exit button does, and answers once the settings are written.
            os.remove(app.ini)
            done = self.tessora("--quit")
            self.assertEqual(done.returncode, SUCCESS, done.stderr)
            self.assertIn("Capture", app.read_settings())
            self.assertEqual(app.wait_exit(), 0)
            gone = self.tessora("--capture")
            self.assertEqual(gone.returncode, NOT_RUNNING)
            self.assertIn(os.environ["DISPLAY"], gone.stderr)

    def test_arguments_and_no_program(self):
        self.assertEqual(self.tessora("--version").stdout.strip(), "tessora 1.30")
        helped = self.tessora("--help")
        self.assertEqual(helped.returncode, SUCCESS)
        for option in ("--capture", "--series", "--clipboard", "--show", "--quit", "終了ステータス"):
            self.assertIn(option, helped.stdout)
        for args, named in ((("--shot",), "--shot"), (("--series", "begin"), "--series"), (("now",), "now"),
                            (("--capture", "--quit"), "一つだけ")):
            with self.subTest(args=args):
                refused = self.tessora(*args)
                self.assertEqual(refused.returncode, USAGE)
                self.assertIn(named, refused.stderr)
                self.assertIn("tessora --help", refused.stderr)
                self.assertEqual(refused.stdout, "")
        missing = self.tessora("--capture")
        self.assertEqual(missing.returncode, NOT_RUNNING)
        self.assertIn("Tessora がありません", missing.stderr)
        # Without a display there is no screen to name: the message says what is missing.
        nowhere = self.tessora("--capture", env={"DISPLAY": ""})
        self.assertEqual(nowhere.returncode, NOT_RUNNING)
        self.assertIn("DISPLAY が設定されていない", nowhere.stderr)

    def test_the_executable_answers_commands_without_the_toolkit_as_the_program_would(self):
        if not PROGRAM_ENTRY:
            self.skipTest("this build links the program into the executable")
        dynamic = run("readelf", "-d", TESSORA_BIN).stdout
        needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic))
        self.assertTrue(needed, "readelf names no library")
        self.assertLessEqual(needed, FRONT_END_LIBRARIES)
        # The library is looked for only in named folders: an empty or relative entry would be
        # looked up from the current folder.
        runpath = re.search(r"\(RUNPATH\)\s+Library runpath: \[(.*)\]", dynamic).group(1).split(":")
        self.assertEqual(runpath[0], "$ORIGIN")
        self.assertTrue(all(entry.startswith(("$ORIGIN", "/")) for entry in runpath), runpath)

        def both(*args):
            """The executable's and the program's own answer, as bytes, the same or the test fails."""
            env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
            quick = subprocess.run([TESSORA_BIN, *args], env=env, capture_output=True, timeout=60)
            full = subprocess.run([PROGRAM_ENTRY, PROGRAM_LIBRARY, *args], env=env, capture_output=True, timeout=60)
            self.assertEqual((quick.returncode, quick.stdout, quick.stderr),
                             (full.returncode, full.stdout, full.stderr), args)
            return quick.returncode, quick.stderr.decode()

        # No program runs: the display the command went to is named; arguments the executable
        # does not send are the program's to refuse.
        display = os.environ["DISPLAY"]
        for args, status, said in ((("--capture",), NOT_RUNNING, display),
                                   (("--series", "start", "-sync"), NOT_RUNNING, display),
                                   (("-display", ":31999.0", "--clipboard=toggle"), NOT_RUNNING, ":31999.0"),
                                   (("--series", "begin"), USAGE, "start, stop, toggle"),
                                   (("--show", "--quit"), USAGE, "一つだけ"),
                                   (("--capture=now",), USAGE, "--capture")):
            with self.subTest(args=args):
                answered, message = both(*args)
                self.assertEqual(answered, status)
                self.assertIn(said, message)
        with Tessora(env={"XDG_RUNTIME_DIR": self.runtime}) as app:
            for args in (("--show",), ("--series", "stop")):
                with self.subTest(args=args):
                    self.assertEqual(both(*args), (SUCCESS, ""))
            # The command's process never loads the toolkit nor the program's library.
            traced = subprocess.run([TESSORA_BIN, "--show"], capture_output=True, text=True, timeout=60,
                                    env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime, LD_DEBUG="files"))
            self.assertEqual(traced.returncode, SUCCESS, traced.stderr)
            self.assertIn("libc.so.6", traced.stderr, "LD_DEBUG had no effect")
            self.assertNotRegex(traced.stderr, r"libQt|libtessora-app")
            self.assertEqual(app.exit(), 0)

    def test_the_program_of_another_display_or_a_second_copy_is_not_confused(self):
        first, second = self.folder(), self.folder()
        env = {"XDG_RUNTIME_DIR": self.runtime}
        with Tessora(settings=f"[Capture]\nSaveDir_SnglCapture={first}/\n", env=env) as app:
            # Another display of the same user has no program.
            other = self.tessora("--capture", env={"DISPLAY": ":31999"})
            self.assertEqual(other.returncode, NOT_RUNNING)
            self.assertEqual(self.tessora("-display", ":31999", "--capture").returncode, NOT_RUNNING)
            # The screen's number, or the local socket's prefix, names the same display.
            self.assertEqual(self.tessora("--capture", env={"DISPLAY": display_tag() + ".0"}).returncode, SUCCESS)
            self.assertEqual(self.tessora("-display", "unix" + display_tag(), "--capture").returncode, SUCCESS)
            # A second plain start runs as it always did; the first copy keeps the commands.
            with Tessora(settings=f"[Capture]\nSaveDir_SnglCapture={second}/\n", env=env) as copy:
                self.assertIsNone(copy.proc.poll())
                done = self.tessora("--capture")
                self.assertEqual(done.returncode, SUCCESS, done.stderr)
                self.assertTrue(done.stdout.startswith(first), done.stdout)
                self.assertEqual(copy.exit(), 0)
            self.assertEqual(image_files(second), [])
            self.assertEqual(len(image_files(first)), 3)
            self.assertEqual(app.exit(), 0)

    def test_a_second_copy_takes_the_command_line_and_the_keys_over_when_the_first_ends(self):
        first, second = self.folder(), self.folder()
        env = {"XDG_RUNTIME_DIR": self.runtime}

        def settings(folder):
            return (f"[Capture]\nSaveDir_SnglCapture={folder}/\nSaveSingleCaptureToSubDir=0\n"
                    f"[Hotkeys]\nSingleCapture=Ctrl+Shift+F9\n")

        with Tessora(settings=settings(first), env=env) as app:
            wait_for(lambda: os.path.exists(os.path.join(self.runtime, f"tessora-{display_tag()}.sock")),
                     what="the first copy's socket")
            with Tessora(settings=settings(second), env=env) as copy:
                # The key is said to be the other Tessora's, not some other program's.
                box = copy.the_box()
                with open(os.path.join(copy.dir, "log.txt"), encoding="utf-8") as f:
                    said = f.read()
                self.assertIn("先に起動した Tessora", said)
                self.assertNotIn("他のプログラム", said)
                copy.confirm(box)
                # The first copy ends (its frame lies under the copy's).
                self.assertEqual(self.tessora("--quit").returncode, SUCCESS)
                self.assertEqual(app.wait_exit(), 0)

                def captured_by_copy():
                    done = self.tessora("--capture")
                    return done if done.returncode == SUCCESS else None
                done = wait_for(captured_by_copy, what="the copy to answer the command line")
                self.assertTrue(done.stdout.startswith(second), done.stdout)

                def pressed_and_saved():
                    before = len(image_files(second))
                    run("xdotool", "key", "ctrl+shift+F9")
                    try:
                        return wait_for(lambda: len(image_files(second)) > before, timeout=1, what="a picture")
                    except AssertionError:
                        return False
                wait_for(pressed_and_saved, what="the copy to take the hotkey")
                self.assertEqual(copy.message_boxes(), [])
                self.assertEqual(copy.exit(), 0)
            self.assertEqual(image_files(first), [])

    def test_a_failed_capture_is_reported_and_still_shows_its_box(self):
        # Plain folder: the file cannot be written (the error box with the file and the reason).
        # Dated folder on: the dated folder cannot be made (the folder message).
        for subdir, kind, reason in ((0, "error", "書き込めません"), (1, "message", "保存失敗")):
            with self.subTest(SaveSingleCaptureToSubDir=subdir):
                shots = self.folder()
                give_to_runner(shots)
                os.chmod(shots, 0o555)
                self.addCleanup(os.chmod, shots, 0o755)
                settings = f"[Capture]\nSaveDir_SnglCapture={shots}/\nSaveSingleCaptureToSubDir={subdir}\n"
                with UserTessora(settings=settings) as app:
                    failed = self.tessora_as_runner("--capture", runtime=app.env["XDG_RUNTIME_DIR"])
                    self.assertEqual(failed.returncode, FAILED, failed.stderr)
                    self.assertIn(reason, failed.stderr)
                    if subdir == 0:
                        self.assertIn(shots, failed.stderr)
                    # The caller was answered before the box is confirmed; the box is the click's.
                    box = app.the_box()
                    self.assertEqual(app.box_kind(box), kind)
                    # While it is open, commands are turned away rather than piling boxes up.
                    busy = self.tessora_as_runner("--capture", runtime=app.env["XDG_RUNTIME_DIR"])
                    self.assertEqual(busy.returncode, FAILED)
                    self.assertIn("メッセージ", busy.stderr)
                    app.confirm(box)
                    self.assertEqual(image_files(shots), [])
                    self.assertIsNone(app.proc.poll())

    def test_a_quit_or_a_run_that_cannot_write_fails_at_once(self):
        # The settings' folder and the run's folder are closed to the program's user.
        series = self.folder()
        os.chmod(series, 0o555)
        settings = f"[Capture]\nSaveDir_SeriesCapture={series}/\nSaveSeriesCaptureToSubDir=0\n"
        with UserTessora(settings=settings) as app:
            runtime = app.env["XDG_RUNTIME_DIR"]
            # The run would fail at its first tick: the caller hears why, and nothing runs.
            started = self.tessora_as_runner("--series", "start", runtime=runtime)
            self.assertEqual(started.returncode, FAILED, started.stderr)
            self.assertIn(series, started.stderr)
            self.assertIn("書き込めません", started.stderr)
            box = app.the_box()
            self.assertEqual(app.box_kind(box), "error")
            app.confirm(box)
            time.sleep(0.5)  # a run would have ticked a few times and shown its box
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(image_files(series), [])

            # Emptied behind the program's back, the file must be written again, and cannot be.
            open(app.ini, "w").close()
            os.chmod(app.ini, 0o444)
            os.chmod(app.dir, 0o555)
            began = time.monotonic()
            quit_call = self.tessora_as_runner("--quit", runtime=runtime)
            self.assertEqual(quit_call.returncode, FAILED, quit_call.stderr)
            self.assertLess(time.monotonic() - began, 10)
            self.assertIn(app.ini, quit_call.stderr)
            # The program still ends as the exit button ends it, after its box.
            app.confirm(app.the_box())
            self.assertEqual(app.wait_exit(), 0)

    def test_a_folder_someone_else_made_first_is_named_in_a_box(self):
        uid = runner_ids()[0]
        if uid == os.getuid():
            self.skipTest("needs a second user: run as root")
        # Without a runtime folder the program would listen in this one, which another user made.
        taken = f"/tmp/tessora-{uid}"
        if os.path.lexists(taken) or os.path.exists(f"/run/user/{uid}"):
            self.skipTest(f"{taken} or /run/user/{uid} is in use")
        os.mkdir(taken, 0o755)
        self.addCleanup(os.rmdir, taken)
        app = UserTessora()
        app.env["XDG_RUNTIME_DIR"] = ""
        with app:
            box = app.the_box()
            self.assertEqual(app.box_kind(box), "message")
            with open(os.path.join(app.dir, "log.txt"), encoding="utf-8") as f:
                said = f.read()
            self.assertIn("受け付けられません", said)
            self.assertIn(taken, said)
            app.confirm(box)
            # Once only.
            time.sleep(2)
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)

    def test_another_user_never_reaches_the_program(self):
        if runner_ids()[0] == os.getuid():
            self.skipTest("needs a second user: run as root")
        shots = self.folder()
        with Tessora(settings=f"[Capture]\nSaveDir_SnglCapture={shots}/\n",
                     env={"XDG_RUNTIME_DIR": self.runtime}) as app:
            path = os.path.join(self.runtime, f"tessora-{display_tag()}.sock")
            wait_for(lambda: os.path.exists(path), what="the program's socket")
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(os.stat(self.runtime).st_mode), 0o700)

            # Given the owner's runtime folder, the other user's call does not use it.
            other = self.tessora_as_runner("--capture", runtime=self.runtime)
            self.assertEqual(other.returncode, NOT_RUNNING, other.stderr)
            # Nor can that user connect there itself.
            knock = ("import socket, sys\n"
                     "s = socket.socket(socket.AF_UNIX)\n"
                     "s.settimeout(10)\n"
                     "try:\n    s.connect(sys.argv[1])\n"
                     "except OSError as e:\n    print('refused', e.errno); sys.exit()\n"
                     "try:\n    s.sendall(b'capture\\n'); answer = s.recv(100)\n"
                     "except (BrokenPipeError, ConnectionResetError):\n    answer = b''\n"
                     "print('answer', repr(answer))\n")
            knocked = run(*as_runner(["/usr/bin/python3", "-c", knock, path]), check=False)
            self.assertTrue(knocked.stdout.startswith("refused"), knocked.stdout + knocked.stderr)
            # Even with the folder and the socket opened up by mistake, the program answers
            # nothing to another user and captures nothing.
            os.chmod(self.runtime, 0o711)
            os.chmod(path, 0o666)
            try:
                knocked = run(*as_runner(["/usr/bin/python3", "-c", knock, path]), check=False)
            finally:
                os.chmod(self.runtime, 0o700)
                os.chmod(path, 0o600)
            self.assertEqual(knocked.stdout.strip(), "answer b''", knocked.stderr)
            self.assertEqual(image_files(shots), [])
            # The owner still is.
            self.assertEqual(self.tessora("--capture").returncode, SUCCESS)
            self.assertEqual(app.exit(), 0)

    def test_unknown_or_overlong_requests_are_refused(self):
        with Tessora(env={"XDG_RUNTIME_DIR": self.runtime}) as app:
            path = os.path.join(self.runtime, f"tessora-{display_tag()}.sock")
            wait_for(lambda: os.path.exists(path), what="the program's socket")
            for request in (b"delete everything\n", b"capture " * 20, b"Capture\n"):
                with self.subTest(request=request):
                    with socket.socket(socket.AF_UNIX) as s:
                        s.settimeout(20)
                        s.connect(path)
                        s.sendall(request)
                        answer = b""
                        while chunk := s.recv(4096):
                            answer += chunk
                    self.assertTrue(answer.startswith(b"ERR\n"), answer)
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)


if __name__ == "__main__":
    unittest.main()
