"""The program ended by its session instead of its exit button: a signal from the session, a
terminal or a service manager. Settings confirmed in the dialog must reach the file and the exit
code stays 0."""

import signal
import unittest

from harness import Tessora, click, wait_for, windows_named
from test_settings_dialog import open_dialog, wait_closed


def confirm_bmp_format(app):
    """Picks BMP in the settings dialog and confirms with OK: a change only memory holds."""
    x, y, w, h = open_dialog(app)
    click(x + 8 + 120 + 8, y + 8 + 24 + 8)  # RadioButton2: BMP
    click(x + 130 + 52, y + 498 + 12)       # OK
    wait_closed(app)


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


if __name__ == "__main__":
    unittest.main()
