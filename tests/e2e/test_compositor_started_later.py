"""A compositing manager started after the program could paint the frame's drop shadow through
its see-through inside (the frame was made without a visual with alpha): a capture then says so
in an error box and saves nothing, rather than a darkened picture."""

import glob
import os
import subprocess
import tempfile
import unittest

from harness import Tessora, make_busy_picture, run, set_root_picture, wait_for


def compositor_running():
    return run("bash", "-c", "source ../../scripts/xsession.sh && compositor_running",
               check=False).returncode == 0


class CompositorStartedLaterTest(unittest.TestCase):
    def test_capture_after_a_compositor_started_later_is_refused_and_writes_nothing(self):
        tmp = tempfile.mkdtemp(prefix="tessora-later-")
        desktop_path = os.path.join(tmp, "desktop.png")
        make_busy_picture(desktop_path, seed=41)
        set_root_picture(desktop_path)
        for include_strip in (0, 1):
            with self.subTest(include_strip=include_strip):
                folder = tempfile.mkdtemp(dir=tmp)
                settings = (f"[Capture]\nSaveDir_SnglCapture={folder}/\nSaveSingleCaptureToSubDir=0\n"
                            f"IncldCntrlArea_SnglCapture={include_strip}\n")
                with Tessora(settings=settings) as app:
                    # Without a compositor the capture is made as usual.
                    app.click_button(1)
                    wait_for(lambda: glob.glob(os.path.join(folder, "*.png")), what="the first picture")
                    compositor = subprocess.Popen(["xcompmgr", "-c"], stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL)
                    try:
                        wait_for(compositor_running, what="xcompmgr to run")
                        app.click_button(1)
                        box = wait_for(lambda: next(iter(app.message_boxes()), None),
                                       what="the error box")
                        self.assertTrue(box)
                        self.assertEqual(len(glob.glob(os.path.join(folder, "*"))), 1)
                    finally:
                        compositor.terminate()
                        compositor.wait()


if __name__ == "__main__":
    unittest.main()
