"""The settings dialog of the real program: opened from the frame, changed with real input."""

import time
import unittest

from harness import Tessora, click, geometry, run, settled_geometry, wait_for, windows_named


def type_keys(*keys):
    run("xdotool", "key", "--delay", "30", *keys)


class SettingsDialogTest(unittest.TestCase):
    def test_changed_values_reach_the_settings_file(self):
        with Tessora() as app:
            app.click_button(10)
            dialog = wait_for(lambda: next(iter(windows_named("Tessora configuration", app.proc.pid)), None),
                              what="the settings dialog")
            x, y, w, h = settled_geometry(dialog)
            self.assertEqual((w, h), (366, 531))
            run("xdotool", "windowactivate", "--sync", str(dialog))
            click(x + 8 + 120 + 8, y + 8 + 24 + 8)        # RadioButton2: BMP
            click(x + 8 + 18 + 8, y + 71 + 52 + 8)        # CheckBox1: include the strip
            click(x + 8 + 20 + 60, y + 182 + 130 + 10)    # NumberBox1: the interval
            type_keys("ctrl+a")
            run("xdotool", "type", "--delay", "30", "2500")
            type_keys("Up")                               # one step of 100 more
            click(x + 130 + 52, y + 498 + 12)             # OK
            wait_for(lambda: not windows_named("Tessora configuration", app.proc.pid), what="the dialog to close")
            self.assertEqual(app.exit(), 0)
            values = app.read_settings()["Capture"]
            self.assertEqual(values["SaveImgFormat"], "1")
            self.assertEqual(values["IncldCntrlArea_SnglCapture"], "1")
            self.assertEqual(values["AutoSaveIntarval"], "2600")

    def test_cancel_keeps_the_settings(self):
        with Tessora() as app:
            app.click_button(10)
            dialog = wait_for(lambda: next(iter(windows_named("Tessora configuration", app.proc.pid)), None),
                              what="the settings dialog")
            x, y, w, h = settled_geometry(dialog)
            click(x + 8 + 215 + 8, y + 8 + 24 + 8)        # RadioButton3: JPEG
            click(x + 253 + 52, y + 498 + 12)             # キャンセル
            wait_for(lambda: not windows_named("Tessora configuration", app.proc.pid), what="the dialog to close")
            self.assertEqual(app.exit(), 0)
            self.assertEqual(app.read_settings()["Capture"]["SaveImgFormat"], "0")


if __name__ == "__main__":
    unittest.main()
