"""The X server goes away under the running program (a crashed or ended display server). The
settings confirmed in the dialog must still reach the file before the process ends. Alone in its
file: the test ends the X server that this file was given."""

import os
import signal
import unittest

from harness import Tessora
from test_session_end import confirm_bmp_format


def x_server_pid():
    """The Xvfb process serving $DISPLAY."""
    display = ":" + os.environ["DISPLAY"].lstrip(":").split(".")[0]
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().decode(errors="replace").split("\0")
        except OSError:
            continue
        if os.path.basename(args[0]) == "Xvfb" and display in args[1:]:
            return int(entry)
    raise AssertionError(f"no Xvfb serves {display}")


class XServerLossTest(unittest.TestCase):
    def test_settings_are_written_when_the_x_server_dies(self):
        with Tessora() as app:
            confirm_bmp_format(app)
            os.kill(x_server_pid(), signal.SIGTERM)
            app.wait_exit(timeout=60)  # the exit status is Qt's own for a lost display
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")


if __name__ == "__main__":
    unittest.main()
