"""The program ended by its session instead of its exit button: a signal from the session, a
terminal or a service manager. Settings confirmed in the dialog must reach the file and the exit
code stays 0."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import Tessora, click, make_busy_picture, run, wait_for, windows_named
from test_settings_dialog import open_dialog, wait_closed


def confirm_bmp_format(app):
    """Picks BMP in the settings dialog and confirms with OK: a change only memory holds."""
    x, y, w, h = open_dialog(app)
    click(x + 8 + 120 + 8, y + 8 + 24 + 8)  # bmpButton: BMP
    click(x + 130 + 52, y + 498 + 12)       # OK
    wait_closed(app)


EXPORT_PROMPT = "PDF にまとめる画像のフォルダを指定してください。"
PAGES_FOR_A_LONG_EXPORT = 400

SESSION_MANAGER_TOOL = os.environ.get("SESSION_MANAGER_TOOL", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "../../build/tests/session_manager"))


class SessionManager:
    """A session manager of the test's own (XSMP): the program registers with it at start."""

    def __enter__(self):
        self.proc = subprocess.Popen([SESSION_MANAGER_TOOL], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.address = self.next_line()
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()

    def next_line(self, timeout=20):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise AssertionError("the session manager said nothing")
        return self.proc.stdout.readline().strip()

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()


class SessionEndTest(unittest.TestCase):
    def test_each_end_signal_writes_the_settings_and_exits_with_0(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name), Tessora() as app:
                confirm_bmp_format(app)
                app.proc.send_signal(sig)
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")

    def test_a_signal_ends_the_program_while_a_modal_dialog_is_open(self):
        with Tessora() as app:
            confirm_bmp_format(app)
            x, y, w, h = open_dialog(app)
            click(x + 8 + 52, y + 498 + 12)  # バージョン情報: a modal dialog with a loop of its own
            wait_for(lambda: windows_named("Tessora version info", app.proc.pid), what="the version dialog")
            app.proc.send_signal(signal.SIGTERM)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")

    def test_signals_sent_in_a_burst_end_the_program_once(self):
        with Tessora() as app:
            confirm_bmp_format(app)
            for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
                app.proc.send_signal(sig)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")

    def test_a_signal_during_a_pdf_export_cancels_it_and_ends_the_program_at_once(self):
        folder = tempfile.mkdtemp(prefix="tessora-export-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        pictures = os.path.join(folder, "run")
        os.mkdir(pictures)
        make_busy_picture(os.path.join(folder, "busy.png"), seed=3)
        # Enough pages for the export to take far longer than the wait below.
        for i in range(PAGES_FOR_A_LONG_EXPORT):
            os.link(os.path.join(folder, "busy.png"), os.path.join(pictures, f"{i:04}.png"))
        with Tessora(settings=f"[Capture]\nSaveDir_SeriesCapture={pictures}/\n") as app:
            confirm_bmp_format(app)
            sx, sy, sw, sh = app.strip_rect()
            click(sx + 40, sy + sh // 2, button=3)
            time.sleep(0.5)  # the menu opens after the double-click interval
            run("xdotool", "key", "--delay", "100", "Up", "Up", "Return")  # from the end: PDFにまとめる…
            wait_for(lambda: windows_named(EXPORT_PROMPT, app.proc.pid), what="the folder dialog")
            run("xdotool", "type", "--delay", "10", pictures)
            run("xdotool", "key", "Return")
            wait_for(lambda: [w for w in windows_named("Tessora", app.proc.pid) if w != app.frame],
                     what="the export's progress window")
            app.proc.send_signal(signal.SIGTERM)
            self.assertEqual(app.wait_exit(timeout=20), 0)
            self.assertEqual(os.listdir(folder), ["busy.png", "run"], "something of the PDF was left")
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")

    def test_a_logout_writes_the_settings_before_the_session_ends_the_program(self):
        with SessionManager() as session, Tessora(env={"SESSION_MANAGER": session.address}) as app:
            self.assertEqual(session.next_line(), "registered")
            confirm_bmp_format(app)
            session.send("save")  # the logout's save request, as for a shutdown
            self.assertEqual(session.next_line(), "save-done")
            # Written now: the session may end the process in any way from here on.
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")
            self.assertIsNone(app.proc.poll())
            session.send("die")
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
