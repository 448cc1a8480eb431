"""The system's clock set forward during a continuous run: the run goes on for its minutes, and the
pictures' names follow the clock as set. The program's wall clock is moved by libfaketime."""

import datetime
import glob
import os
import shutil
import tempfile
import unittest

from harness import Tessora, wait_for

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def stamps(folder):
    """The times in the names of the run's pictures, in order."""
    names = sorted(os.path.basename(f) for f in glob.glob(os.path.join(folder, "**", "*.png"), recursive=True))
    return [datetime.datetime.strptime(n[:19], "%Y%m%d_%H%M%S_%f") for n in names]


@unittest.skipUnless(os.path.exists(LIBFAKETIME), "libfaketime is not installed")
class ClockStepTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tessora-clock-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def test_a_step_forward_neither_ends_the_run_nor_stops_its_pictures(self):
        folder = os.path.join(self.tmp, "series")
        os.mkdir(folder)
        offset = os.path.join(self.tmp, "offset")
        with open(offset, "w") as f:
            f.write("+0\n")
        settings = (f"[Capture]\nSaveDir_SeriesCapture={folder}/\nAutoSaveIntarval=200\n"
                    "AutoSavePeriod=1\nNotSaveSimilarImage=0\n")
        # The offset file is read at every reading of the wall clock; the monotonic clocks stay true.
        env = {"LD_PRELOAD": LIBFAKETIME, "FAKETIME_TIMESTAMP_FILE": offset, "FAKETIME_NO_CACHE": "1",
               "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
        with Tessora(settings=settings, env=env) as app:
            app.click_button(5)
            wait_for(lambda: len(stamps(folder)) >= 3, what="the run's first pictures")
            # Three minutes on: past the end of a one-minute run, had the step counted.
            with open(offset, "w") as f:
                f.write("+180\n")
            before = len(stamps(folder))
            wait_for(lambda: len(stamps(folder)) >= before + 10, timeout=60, what="pictures after the step")
            self.assertEqual(app.message_boxes(), [])
            app.click_button(5)
        taken = stamps(folder)
        self.assertGreaterEqual((taken[-1] - taken[0]).total_seconds(), 180)


if __name__ == "__main__":
    unittest.main()
