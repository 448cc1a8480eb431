"""The settings file beside the real executable: read at start, written whole at exit."""

import os
import time
import unittest

from harness import Tessora, run, setting_keys

KEY_ORDER = setting_keys()


class SettingsFileTest(unittest.TestCase):
    def test_first_run_creates_the_default_folders_and_writes_all_keys_at_exit(self):
        with Tessora() as app:
            self.assertFalse(os.path.exists(app.ini))
            for name in ("SingleImg", "SeriesImg", "ClipBrdImg"):
                self.assertTrue(os.path.isdir(os.path.join(app.cwd, name)), name)
            app.click_button(8)  # the clipboard switch, left on at exit
            time.sleep(0.3)
            self.assertEqual(app.exit(), 0)
            with open(app.ini, encoding="utf-8") as f:
                lines = f.read().splitlines()
            self.assertEqual(lines[0], "[Capture]")
            self.assertEqual([line.split("=", 1)[0] for line in lines[1:]], KEY_ORDER)
            values = dict(line.split("=", 1) for line in lines[1:])
            self.assertEqual(values["SaveDir_SnglCapture"], os.path.join(app.cwd, "SingleImg") + "/")
            self.assertEqual(values["AutoSaveIntarval"], "1000")
            self.assertEqual(values["ClipboardCapture"], "1")

    def test_hand_written_values_come_back_as_read_and_other_content_is_kept(self):
        original = (
            "; written by hand\r\n"
            "[Other]\r\n"
            "Keep=this ; and this\r\n"
            "[capture]\r\n"
            "AutoSaveIntarval=0x3E8\r\n"
            "SaveImgFormat=abc\r\n"
            "IncldCntrlArea_SnglCapture=2\r\n"
            "NotSaveSimilarImage=true\r\n"
            "ThresholdSimilarity = \"500\"\r\n"
            "SaveDir_SnglCapture=\r\n"
            "SaveDir_SeriesCapture=/no/such/parent/series/\r\n"
            "ClipboardCapture=1\r\n"
            "[Tail]\r\n"
            "X=1\r\n")
        with Tessora(settings=original) as app:
            self.assertEqual(app.exit(), 0)
            with open(app.ini, "rb") as f:
                written = f.read().decode("utf-8")
            self.assertTrue(written.startswith("; written by hand\r\n[Other]\r\nKeep=this ; and this\r\n[capture]\r\n"))
            self.assertTrue(written.endswith("[Tail]\r\nX=1\r\n"))
            section = written.split("[capture]\r\n")[1].split("[Tail]")[0]
            values = dict(line.split("=", 1) for line in section.split("\r\n") if line)
            values = {k.strip(): v for k, v in values.items()}
            self.assertEqual(values["AutoSaveIntarval"], "1000")
            self.assertEqual(values["SaveImgFormat"], "0")
            self.assertEqual(values["IncldCntrlArea_SnglCapture"], "1")
            self.assertEqual(values["NotSaveSimilarImage"], "1")
            self.assertEqual(values["ThresholdSimilarity"], "500")
            self.assertEqual(values["SaveDir_SnglCapture"], "")
            self.assertEqual(values["SaveDir_SeriesCapture"], "")
            self.assertEqual(values["ClipboardCapture"], "0")
            self.assertEqual(set(values), set(KEY_ORDER))
            self.assertFalse(os.path.exists("/no/such/parent"))

    def test_closing_the_frame_by_the_window_manager_ends_like_exit(self):
        with Tessora() as app:
            # The window manager's close command (_NET_CLOSE_WINDOW), as its close key sends it.
            run("wmctrl", "-i", "-c", hex(app.frame))
            self.assertEqual(app.wait_exit(), 0)
            self.assertTrue(os.path.exists(app.ini))

    def test_unwritable_settings_file_shows_the_error_and_the_program_still_ends(self):
        with Tessora() as app:
            os.mkdir(app.ini)  # a folder where the file should go: the write must fail
            app.click_button(13)
            box = app.the_box()
            self.assertEqual(app.box_kind(box), "error")
            app.confirm(box)
            self.assertEqual(app.wait_exit(), 0)
            self.assertTrue(os.path.isdir(app.ini))


if __name__ == "__main__":
    unittest.main()
