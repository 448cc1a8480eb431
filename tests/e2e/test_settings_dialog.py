"""The settings dialog of the real program: opened from the frame, changed with real input."""

import time
import unittest

from harness import Tessora, click, run, settled_geometry, wait_for, windows_named


def type_keys(*keys):
    run("xdotool", "key", "--delay", "30", *keys)


def open_dialog(app):
    """Opens the dialog with the frame's settings button; returns its settled geometry."""
    app.click_button(10)
    dialog = wait_for(lambda: next(iter(windows_named("Tessora configuration", app.proc.pid)), None),
                      what="the settings dialog")
    geometry = settled_geometry(dialog)
    run("xdotool", "windowactivate", "--sync", str(dialog))
    return geometry


def wait_closed(app):
    wait_for(lambda: not windows_named("Tessora configuration", app.proc.pid), what="the dialog to close")


class SettingsDialogTest(unittest.TestCase):
    def test_changed_values_reach_the_settings_file(self):
        with Tessora() as app:
            x, y, w, h = open_dialog(app)
            self.assertEqual((w, h), (366, 531))
            click(x + 8 + 120 + 8, y + 8 + 24 + 8)        # bmpButton: BMP
            click(x + 8 + 18 + 8, y + 71 + 52 + 8)        # singleIncludeStripBox: include the strip
            click(x + 8 + 20 + 60, y + 182 + 130 + 10)    # intervalBox: the interval
            type_keys("ctrl+a")
            run("xdotool", "type", "--delay", "30", "2500")
            type_keys("Up")                               # one step of 100 more
            click(x + 130 + 52, y + 498 + 12)             # OK
            wait_closed(app)
            self.assertEqual(app.exit(), 0)
            values = app.read_settings()["Capture"]
            self.assertEqual(values["SaveImgFormat"], "1")
            self.assertEqual(values["IncldCntrlArea_SnglCapture"], "1")
            self.assertEqual(values["AutoSaveIntarval"], "2600")

    def test_cancel_keeps_the_settings(self):
        with Tessora() as app:
            x, y, w, h = open_dialog(app)
            click(x + 8 + 215 + 8, y + 8 + 24 + 8)        # jpegButton: JPEG
            click(x + 253 + 52, y + 498 + 12)             # キャンセル
            wait_closed(app)
            self.assertEqual(app.exit(), 0)
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "0")

    def test_a_refused_ok_applies_nothing_and_cancel_then_keeps_every_setting(self):
        settings = "[Capture]\nIncldCntrlArea_SnglCapture=0\nIncldCntrlArea_SeriesCapture=0\nNotSaveSimilarImage=1\n"
        with Tessora(settings=settings) as app:
            x, y, w, h = open_dialog(app)
            click(x + 8 + 18 + 8, y + 71 + 52 + 8)        # singleIncludeStripBox: include the strip
            click(x + 8 + 18 + 8, y + 182 + 51 + 8)       # seriesIncludeStripBox: include the strip
            click(x + 8 + 18 + 8, y + 182 + 170 + 8)      # skipSimilarBox: skip near-duplicates
            click(x + 8 + 72 + 30, y + 423 + 24 + 10)     # clipboardFolderEdit: the clipboard folder
            type_keys("ctrl+a")
            run("xdotool", "type", "--delay", "30", "/proc/no/such")
            click(x + 130 + 52, y + 498 + 12)             # OK: refused, the dialog stays
            click(x + 253 + 52, y + 498 + 12)             # キャンセル
            wait_closed(app)
            self.assertEqual(app.exit(), 0)
            values = app.read_settings()["Capture"]
            self.assertEqual(values["IncldCntrlArea_SnglCapture"], "0")
            self.assertEqual(values["IncldCntrlArea_SeriesCapture"], "0")
            self.assertEqual(values["NotSaveSimilarImage"], "1")
            self.assertNotIn("/proc", values["SaveDir_ClipboardCapture"])


if __name__ == "__main__":
    unittest.main()
