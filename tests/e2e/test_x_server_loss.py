"""The X server goes away under the running program (a crashed or ended display server). The
settings confirmed in the dialog must still reach the file before the process ends. Alone in its
file: the test ends the X server that this file was given."""

import glob
import os
import shutil
import signal
import tempfile
import unittest

from harness import Tessora, wait_for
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
    def test_settings_are_written_when_the_x_server_dies_during_a_run(self):
        # Pictures saved before the loss leave state behind that the way out must still find.
        folder = tempfile.mkdtemp(prefix="tessora-xloss-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        settings = (f"[Capture]\nSaveDir_SeriesCapture={folder}/\nSaveSeriesCaptureToSubDir=0\n"
                    "NotSaveSimilarImage=0\nAutoSaveIntarval=100\n")
        with Tessora(settings=settings) as app:
            confirm_bmp_format(app)
            app.click_button(5)
            wait_for(lambda: len(glob.glob(os.path.join(folder, "*.bmp"))) >= 3, what="a running run")
            os.kill(x_server_pid(), signal.SIGTERM)
            # The exit status is Qt's own for a lost display; a signal would mean a crash.
            status = app.wait_exit(timeout=60)
            self.assertGreaterEqual(status, 0, f"ended by signal {-status}")
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "1")


if __name__ == "__main__":
    unittest.main()
