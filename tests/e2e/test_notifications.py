"""Notifications on a private session bus with a test notification server: one after a single
capture and one at the end of a run, each naming its folder with an action that opens it; none
when the setting is off, and none (and no trouble) while no server owns the name; a folder's name
reaches dunst, which reads markup, as text. Without a session bus none is started for the
program."""

import glob
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import unittest

from harness import Tessora, run, wait_for

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "notification_server.py")


def pictures(folder):
    return sorted(glob.glob(os.path.join(folder, "**", "*.png"), recursive=True))


def bus_processes():
    """The dbus-launch and dbus-daemon processes of this display."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if name in ("dbus-launch", "dbus-daemon") and \
                f"DISPLAY={os.environ['DISPLAY']}".encode() in environment:
            found.append(int(pid))
    return found


class Lines:
    """The lines a process prints, read on a thread of their own."""

    def __init__(self, stream, parse=json.loads):
        self.lines = queue.Queue()
        self.parse = parse
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.lines.put(self.parse(line))

    def next(self, timeout=20):
        return self.lines.get(timeout=timeout)

    def empty(self):
        return self.lines.empty()


class NotificationTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tessora-notify-")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, text=True)
        self.address = self.bus.stdout.readline().strip()
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}
        self.server = None
        # The folder opener, recorded instead of run.
        opener = os.path.join(self.tmp, "bin")
        os.mkdir(opener)
        self.opened = os.path.join(self.tmp, "opened.txt")
        with open(os.path.join(opener, "xdg-open"), "w") as f:
            f.write(f"#!/bin/sh\necho \"$@\" >> {self.opened}\n")
        os.chmod(os.path.join(opener, "xdg-open"), 0o755)
        self.env["PATH"] = opener + ":" + os.environ["PATH"]
        self.single = os.path.join(self.tmp, "single")
        self.series = os.path.join(self.tmp, "series")
        os.mkdir(self.single)
        os.mkdir(self.series)

    def stop_server(self):
        self.server.terminate()
        self.server.wait()
        self.server.stdout.close()
        self.server = None

    def tearDown(self):
        if self.server:
            self.stop_server()
        self.bus.terminate()
        self.bus.wait()
        self.bus.stdout.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start_server(self):
        self.server = subprocess.Popen(["/usr/bin/python3", SERVER], stdout=subprocess.PIPE, text=True,
                                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address))
        self.notices = Lines(self.server.stdout)
        self.assertEqual(self.notices.next()["ready"], "org.freedesktop.Notifications")

    def settings(self, notifications=None):
        text = (f"[Capture]\nSaveDir_SnglCapture={self.single}/\nSaveSingleCaptureToSubDir=1\n"
                f"SaveDir_SeriesCapture={self.series}/\nSaveSeriesCaptureToSubDir=0\n"
                f"AutoSaveIntarval=200\nNotSaveSimilarImage=0\n")
        if notifications is not None:
            text += f"[Notifications]\nEnabled={notifications}\n"
        return text

    def opened_folders(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().split()

    def test_captures_are_announced_and_the_action_opens_their_folder(self):
        self.start_server()
        with Tessora(settings=self.settings(), env=self.env) as app:
            app.click_button(1)
            notice = self.notices.next()
            day_folder = os.path.dirname(wait_for(lambda: pictures(self.single), what="the picture")[0])
            self.assertEqual(notice["summary"], "画像を保存しました。")
            self.assertEqual(notice["body"], day_folder + "/")
            self.assertEqual(notice["app_name"], "Tessora")
            self.assertEqual(notice["actions"], ["open-folder", "フォルダを開く"])
            self.server.send_signal(signal.SIGUSR1)
            wait_for(self.opened_folders, what="the folder opened")
            self.assertEqual(self.opened_folders(), ["file://" + day_folder + "/"])

            # A run: one notice at its end, none for its pictures.
            app.click_button(5)
            wait_for(lambda: len(pictures(self.series)) >= 2, what="pictures of the run")
            app.click_button(5)
            notice = self.notices.next()
            self.assertEqual(notice["summary"], "連続保存を終了しました。")
            self.assertEqual(notice["body"], self.series + "/")
            self.assertTrue(self.notices.empty())
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)

    def test_nothing_is_sent_when_switched_off_or_without_a_server(self):
        for notifications, server in ((0, True), (None, False)):
            with self.subTest(notifications=notifications, server=server):
                if server and not self.server:
                    self.start_server()
                if not server and self.server:
                    self.stop_server()
                with Tessora(settings=self.settings(notifications), env=self.env) as app:
                    before = len(pictures(self.single))
                    app.click_button(1)
                    wait_for(lambda: len(pictures(self.single)) > before, what="the picture")
                    # A later capture's notice would follow this one's: none came for either.
                    app.click_button(1)
                    wait_for(lambda: len(pictures(self.single)) > before + 1, what="the second picture")
                    self.assertEqual(app.message_boxes(), [])
                    self.assertEqual(app.exit(), 0)
                if server:
                    self.assertTrue(self.notices.empty())

    def test_no_bus_is_started_where_the_session_has_none(self):
        """Without a bus address and without a bus at its standard place, a bus started for the
        program (dbus-launch) would outlive it: none may be started."""
        runtime = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(runtime, 0o700)
        app = Tessora(settings=self.settings())
        app.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        app.env["XDG_RUNTIME_DIR"] = runtime
        with app:
            app.click_button(1)
            wait_for(lambda: pictures(self.single), what="the picture")
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)
        started = [pid for pid in bus_processes() if pid != self.bus.pid]
        for pid in started:
            os.kill(pid, signal.SIGTERM)
        self.assertEqual(started, [])

    def test_the_bus_at_its_standard_place_serves_without_an_address(self):
        runtime = tempfile.mkdtemp(dir=self.tmp)
        os.chmod(runtime, 0o700)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={runtime}/bus",
                                "--print-address=1"], stdout=subprocess.PIPE, text=True)
        try:
            self.address = bus.stdout.readline().strip()
            self.start_server()
            app = Tessora(settings=self.settings())
            app.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            app.env["XDG_RUNTIME_DIR"] = runtime
            with app:
                app.click_button(1)
                self.assertEqual(self.notices.next()["summary"], "画像を保存しました。")
                self.assertEqual(app.exit(), 0)
        finally:
            self.stop_server()
            bus.terminate()
            bus.wait()
            bus.stdout.close()

    def test_a_markup_server_shows_the_folder_name_as_written(self):
        """dunst reads bodies as markup: a folder named like markup reaches it escaped, so it is
        shown as its name and not as bold type."""
        # "R&D <b>shots" holding "b>": the path reads as markup.
        folder = os.path.join(self.tmp, "R&D <b>shots</b>")
        os.makedirs(folder)
        dunst = subprocess.Popen(["dunst", "-print"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True, env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address))
        try:
            received = Lines(dunst.stdout, parse=str.strip)
            wait_for(lambda: "true" in run("dbus-send", f"--bus={self.address}", "--print-reply",
                                           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.NameHasOwner",
                                           "string:org.freedesktop.Notifications", check=False).stdout,
                     what="dunst on the bus")
            settings = (f"[Capture]\nSaveDir_SnglCapture={folder}/\nSaveSingleCaptureToSubDir=0\n")
            with Tessora(settings=settings, env=self.env) as app:
                app.click_button(1)
                body = None
                while body is None:
                    line = received.next()
                    if line.startswith("body: '"):
                        body = line[len("body: '"):-1]
                self.assertEqual(body, folder.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") + "/")
                self.assertEqual(app.exit(), 0)
        finally:
            dunst.terminate()
            dunst.wait()
            dunst.stdout.close()


if __name__ == "__main__":
    unittest.main()
