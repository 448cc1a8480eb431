"""Global hotkeys: captures from the keyboard while another window has the focus, with NumLock off
and on; the keys follow a change of the keyboard mapping; a key another program holds is named
in a box at start and the other keys still work; so are keys the dialog would refuse, and no key
acts while a box is open."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import TESSORA_BIN, Tessora, run, wait_for

KEY_GRABBER = os.environ.get("KEY_GRABBER", os.path.join(os.path.dirname(TESSORA_BIN), "tests", "key_grabber"))
F10 = 0xFFC7
CONTROL_SHIFT = 4 | 1


def pictures(folder):
    return sorted(glob.glob(os.path.join(folder, "**", "*.png"), recursive=True))


def num_lock_on():
    return "Num Lock:    on" in run("xset", "q").stdout


def set_num_lock(on):
    if num_lock_on() != on:
        run("xdotool", "key", "Num_Lock")
    wait_for(lambda: num_lock_on() == on, what=f"NumLock {'on' if on else 'off'}")


def keycode_lines():
    return run("xmodmap", "-pke").stdout.splitlines()


class HotkeyTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tessora-hotkeys-")
        self.single = os.path.join(self.tmp, "single")
        self.series = os.path.join(self.tmp, "series")
        self.clip = os.path.join(self.tmp, "clip")
        for folder in (self.single, self.series, self.clip):
            os.mkdir(folder)

    def tearDown(self):
        set_num_lock(False)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def settings(self, single="Ctrl+Shift+F9", series="Ctrl+Shift+F10", clipboard="Ctrl+Shift+F11"):
        return (f"[Capture]\nSaveDir_SnglCapture={self.single}/\nSaveSingleCaptureToSubDir=0\n"
                f"SaveDir_SeriesCapture={self.series}/\nSaveSeriesCaptureToSubDir=0\n"
                f"SaveDir_ClipboardCapture={self.clip}/\nAutoSaveIntarval=200\nNotSaveSimilarImage=0\n"
                f"[Hotkeys]\nSingleCapture={single}\nSeriesCapture={series}\nClipboardCapture={clipboard}\n")

    def press_until_saved(self, keys, folder, before):
        """Presses keys until a picture more than before lies in folder: the grab may be made a
        moment after the program or the keyboard mapping is ready."""
        def pressed_and_saved():
            run("xdotool", "key", keys)
            try:
                return wait_for(lambda: len(pictures(folder)) > before, timeout=1, what="a picture")
            except AssertionError:
                return False
        wait_for(pressed_and_saved, what=f"a picture after {keys}")

    def test_hotkeys_act_with_num_lock_off_and_on(self):
        with Tessora(settings=self.settings()) as app:
            self.assertEqual(app.message_boxes(), [])
            for on in (False, True):
                with self.subTest(num_lock=on):
                    set_num_lock(on)
                    before = len(pictures(self.single))
                    self.press_until_saved("ctrl+shift+F9", self.single, before)
            # Series on and off from the keyboard, NumLock still on.
            self.press_until_saved("ctrl+shift+F10", self.series, 0)
            run("xdotool", "key", "ctrl+shift+F10")
            count = len(pictures(self.series))
            wait_for(lambda: len(pictures(self.series)) == count, what="the run to end")
            # The clipboard switch: a picture offered afterwards is saved.
            run("xdotool", "key", "ctrl+shift+F11")
            png = pictures(self.single)[0]
            def offered_and_saved():
                subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", png],
                               check=True, timeout=10)
                try:
                    return wait_for(lambda: pictures(self.clip), timeout=1, what="clipboard picture")
                except AssertionError:
                    return False
            wait_for(offered_and_saved, what="the clipboard picture")
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)

    def test_hotkey_follows_a_change_of_the_keyboard_mapping(self):
        lines = keycode_lines()
        f9 = next(l.split()[1] for l in lines if l.split("=")[-1].split()[:1] == ["F9"])
        spare = next(l.split()[1] for l in lines if l.strip().endswith("=") and int(l.split()[1]) > 200)
        try:
            with Tessora(settings=self.settings()) as app:
                self.press_until_saved("ctrl+shift+F9", self.single, 0)
                run("xmodmap", "-e", f"keycode {f9} =", "-e", f"keycode {spare} = F9")
                before = len(pictures(self.single))
                self.press_until_saved("ctrl+shift+F9", self.single, before)
                self.assertEqual(app.exit(), 0)
        finally:
            run("xmodmap", "-e", f"keycode {spare} =", "-e", f"keycode {f9} = F9", check=False)

    def test_a_key_another_program_holds_is_named_and_the_others_still_work(self):
        grabber = subprocess.Popen([KEY_GRABBER, str(F10), str(CONTROL_SHIFT)], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(grabber.stdout.readline().strip(), "grabbed")
            with Tessora(settings=self.settings()) as app:
                box = app.the_box()
                self.assertEqual(app.box_kind(box), "message")
                # The box's text also goes to the error output.
                with open(os.path.join(app.dir, "log.txt"), encoding="utf-8") as f:
                    text = f.read()
                self.assertIn("Ctrl+Shift+F10 (連続キャプチャの開始/停止): 他のプログラムが使っています", text)
                self.assertNotIn("F9", text)
                self.assertNotIn("F11", text)
                app.confirm(box)
                self.press_until_saved("ctrl+shift+F9", self.single, 0)
                self.assertEqual(app.message_boxes(), [])
                self.assertEqual(app.exit(), 0)
        finally:
            grabber.kill()
            grabber.wait()
            grabber.stdout.close()

    def test_a_keypad_key_is_taken_apart_from_the_main_row(self):
        """Ctrl with keypad 1 under NumLock (xdotool reaches that key by its unshifted KP_End)
        captures; Ctrl with the main row's 1 is left to the focused program."""
        with Tessora(settings=self.settings(single="Ctrl+Num+1")) as app:
            set_num_lock(True)
            self.press_until_saved("ctrl+KP_End", self.single, 0)
            count = len(pictures(self.single))
            run("xdotool", "key", "ctrl+1")
            with self.assertRaises(AssertionError):
                wait_for(lambda: len(pictures(self.single)) > count, timeout=2, what="no picture by the main row")
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)

    def test_refused_keys_in_the_file_are_named_and_no_key_acts_while_a_box_is_open(self):
        """One key for two actions and a bare typing key, as a hand-edited file may hold them:
        the box at start names both, and the first action keeps the shared key. While that box
        is open the key does nothing, as the toolbar does nothing (a capture would picture the
        box)."""
        with Tessora(settings=self.settings(series="Ctrl+Shift+F9", clipboard="A")) as app:
            box = app.the_box()
            with open(os.path.join(app.dir, "log.txt"), encoding="utf-8") as f:
                text = f.read()
            self.assertIn("Ctrl+Shift+F9 (連続キャプチャの開始/停止): 「シングルキャプチャ」と同じキーです", text)
            self.assertIn("A (クリップボード画像自動保存の切り替え): Ctrl・Alt・Super", text)
            for _ in range(3):
                run("xdotool", "key", "ctrl+shift+F9")
            with self.assertRaises(AssertionError):
                wait_for(lambda: pictures(self.single), timeout=2, what="no picture while the box is open")
            app.confirm(box)
            self.press_until_saved("ctrl+shift+F9", self.single, 0)
            self.assertEqual(pictures(self.series), [])
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)


if __name__ == "__main__":
    unittest.main()
