"""The tray icon under a real notification area (tint2's): its menu runs the toolbar's commands,
its picture shows the clipboard switch, a click brings a minimised frame back, and exit ends the
program. The icon also comes with a panel that starts after the program, and comes back when the
panel starts again."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from test_hotkeys import set_num_lock
from harness import PanelTestCase, Tessora, active_window, start_tint2, click, geometry, is_viewable, run, screenshot, wait_for, windows_named

# A bottom panel holding only the notification area, on black.
TINT2RC = """
rounded = 0
border_width = 0
background_color = #000000 100
border_color = #000000 100

panel_items = S
panel_position = bottom right horizontal
panel_size = 200 32
panel_background_id = 1
systray_padding = 4 4 4
systray_background_id = 0
systray_icon_size = 24
"""
# The toolbar's colour of a switch that is on.
MAGENTA = (224, 33, 138)


def pictures(folder):
    return sorted(glob.glob(os.path.join(folder, "**", "*.png"), recursive=True))


def pixels_near(box, colour):
    x, y, w, h = box
    picture = screenshot().crop((x, y, x + w, y + h)).convert("RGB")
    return sum(1 for pixel in picture.getdata() if max(abs(a - b) for a, b in zip(pixel, colour)) < 40)


def magenta_pixels(box):
    return pixels_near(box, MAGENTA)


def idle_picture(box):
    """The program's icon drawn, on the panel's black, without the magenta of a switch that is on."""
    x, y, w, h = box
    return pixels_near(box, (0, 0, 0)) < w * h - 20 and magenta_pixels(box) == 0


def small_windows(app):
    """The program's windows on the screen that are small enough to be its tray icon."""
    out = run("xdotool", "search", "--all", "--pid", str(app.proc.pid), "--onlyvisible", "--name", ".*",
              check=False).stdout
    boxes = ((w, geometry(w)) for w in (int(w) for w in out.split()))
    return [(w, box) for w, box in boxes if box[2] <= 48 and box[3] <= 48]


def tray_icon(app):
    """The program's small window embedded in the notification area."""
    return wait_for(lambda: next(((w, box) for w, box in small_windows(app) if box[1] > 1000), None),
                    what="the tray icon")


def choose(app, keys):
    """Opens the icon's menu with a right click and picks an item by keyboard."""
    _, (x, y, w, h) = tray_icon(app)
    click(x + w // 2, y + h // 2, button=3)
    wait_for(lambda: menu_of(app), what="the tray menu")
    run("xdotool", "key", "--delay", "60", *keys, "Return")
    wait_for(lambda: not menu_of(app), what="the menu to close")


class TrayTest(PanelTestCase):
    TINT2RC = TINT2RC

    def setUp(self):
        self.single = tempfile.mkdtemp(dir=self.tmp)
        self.clip = tempfile.mkdtemp(dir=self.tmp)

    def settings(self):
        return (f"[Capture]\nSaveDir_SnglCapture={self.single}/\nSaveSingleCaptureToSubDir=0\n"
                f"SaveDir_ClipboardCapture={self.clip}/\n")

    def test_menu_commands_picture_and_click(self):
        with Tessora(settings=self.settings()) as app:
            _, box = tray_icon(app)
            wait_for(lambda: magenta_pixels(box) == 0, what="the idle picture")
            # Single capture: the first item.
            choose(app, ["Down"])
            wait_for(lambda: pictures(self.single), what="the picture from the menu")
            # Clipboard switch: the fifth item; the picture turns magenta, and back.
            choose(app, ["Down"] * 5)
            wait_for(lambda: magenta_pixels(box) > 20, what="the clipboard switch's picture")
            subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", pictures(self.single)[0]],
                           check=True, timeout=10)
            wait_for(lambda: pictures(self.clip), what="the clipboard picture")
            choose(app, ["Down"] * 5)
            wait_for(lambda: magenta_pixels(box) == 0, what="the idle picture again")
            # Minimise by the frame's button; a left click on the icon brings the frame back.
            app.click_button(11)
            wait_for(lambda: not is_viewable(app.frame), what="the frame minimised")
            click(box[0] + box[2] // 2, box[1] + box[3] // 2)
            wait_for(lambda: is_viewable(app.frame), what="the frame back")
            # Exit: the last item.
            choose(app, ["Up"])
            self.assertEqual(app.wait_exit(), 0)

    def test_hotkey_dialog_from_the_menu_sets_a_key_that_then_captures(self):
        settings = self.settings() + "[Hotkeys]\nSingleCapture=Ctrl+Shift+F9\n"
        with Tessora(settings=settings) as app:
            # The hotkey dialog: third from the bottom.
            choose(app, ["Up"] * 3)
            dialog = wait_for(lambda: next(iter(windows_named("ホットキーと通知の設定", app.proc.pid)), None),
                              what="the hotkey dialog")
            wait_for(lambda: active_window() == dialog, what="the dialog to take the focus")
            # While the dialog is open the old key reaches its edit and captures nothing; a key
            # pressed after the edit has finished recording replaces it.
            for key in ("ctrl+shift+F9", "ctrl+shift+F12"):
                run("xdotool", "key", key)
                # The edit ends a recording by its own timer, a second after the last key; it
                # shows nothing a test could wait for.
                time.sleep(2.5)
            self.assertEqual(pictures(self.single), [])
            # Out of the edit, then the default button.
            run("xdotool", "key", "--delay", "100", "Tab", "Return")
            wait_for(lambda: dialog not in windows_named("ホットキーと通知の設定", app.proc.pid),
                     what="the dialog to close")
            written = app.read_settings()
            self.assertEqual(written["Hotkeys"]["SingleCapture"], "Ctrl+Shift+F12")
            self.assertEqual(written["Capture"]["SaveDir_SnglCapture"], self.single + "/")
            run("xdotool", "key", "ctrl+shift+F12")
            wait_for(lambda: pictures(self.single), what="a picture by the new key")
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)

    def test_the_dialog_keeps_a_keypad_key_and_esc_closes_it(self):
        with Tessora(settings=self.settings()) as app:
            set_num_lock(True)
            try:
                dialog = self.open_hotkey_dialog(app)
                # Ctrl with keypad 1 under NumLock: xdotool reaches that key by its unshifted KP_End.
                run("xdotool", "key", "ctrl+KP_End")
                run("xdotool", "key", "--delay", "100", "Tab", "Return")
                wait_for(lambda: dialog not in windows_named("ホットキーと通知の設定", app.proc.pid),
                         what="the dialog to close")
                self.assertEqual(app.read_settings()["Hotkeys"]["SingleCapture"], "Ctrl+Num+1")
                # Esc in a key's edit closes the dialog instead of becoming the key.
                dialog = self.open_hotkey_dialog(app)
                run("xdotool", "key", "Escape")
                wait_for(lambda: dialog not in windows_named("ホットキーと通知の設定", app.proc.pid),
                         what="Esc to close the dialog")
            finally:
                set_num_lock(False)
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)
            self.assertEqual(app.read_settings()["Hotkeys"]["SingleCapture"], "Ctrl+Num+1")

    @staticmethod
    def open_hotkey_dialog(app):
        """The hotkey dialog from the menu (third from the bottom), with the focus in its first edit."""
        choose(app, ["Up"] * 3)
        dialog = wait_for(lambda: next(iter(windows_named("ホットキーと通知の設定", app.proc.pid)), None),
                          what="the hotkey dialog")
        wait_for(lambda: active_window() == dialog, what="the dialog to take the focus")
        return dialog


class TrayStartedLaterTest(unittest.TestCase):
    """At login the panel may start after the program; during the session it may be restarted."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tessora-tray-later-")
        self.single = tempfile.mkdtemp(dir=self.tmp)
        self.panel = None

    def tearDown(self):
        self.stop_panel()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def stop_panel(self):
        if self.panel:
            self.panel.kill()
            self.panel.wait()
            self.panel = None

    def test_icon_comes_with_a_later_panel_and_back_after_a_restart_in_the_current_state(self):
        settings = f"[Capture]\nSaveDir_SnglCapture={self.single}/\nSaveSingleCaptureToSubDir=0\n"
        with Tessora(settings=settings) as app:
            self.assertEqual(small_windows(app), [])
            # A state set while there is no notification area shows in the icon that comes later.
            app.click_button(8)
            self.panel = start_tint2(self.tmp, TINT2RC)
            _, box = tray_icon(app)
            wait_for(lambda: magenta_pixels(box) > 20, what="the clipboard switch's picture")
            # The full menu, with the commands added from outside the toolbar: the slide options,
            # seventh from the bottom.
            choose(app, ["Up"] * 7)
            dialog = wait_for(lambda: next(iter(windows_named("スライド保存のオプション", app.proc.pid)), None),
                              what="the slide options from the menu")
            wait_for(lambda: active_window() == dialog, what="the dialog to take the focus")
            run("xdotool", "key", "Escape")
            wait_for(lambda: not windows_named("スライド保存のオプション", app.proc.pid), what="the dialog to close")

            # The panel goes: so does the icon, leaving no stray window on the screen.
            self.stop_panel()
            wait_for(lambda: small_windows(app) == [], what="the icon gone with the panel")
            app.click_button(8)
            # Started again: the icon is back, idle now, and its menu works.
            self.panel = start_tint2(self.tmp, TINT2RC)
            _, box = tray_icon(app)
            wait_for(lambda: idle_picture(box), what="the idle picture")
            choose(app, ["Down"])
            wait_for(lambda: pictures(self.single), what="the picture from the menu")
            self.assertEqual(app.message_boxes(), [])
            self.assertEqual(app.exit(), 0)


def menu_of(app):
    """The program's open popup menu, if any: a window on the screen without a title that is
    neither the frame nor the icon."""
    out = run("xdotool", "search", "--pid", str(app.proc.pid), check=False).stdout
    for w in (int(w) for w in out.split()):
        untitled = not re.search(r'WM_NAME\(\w+\) = "[^"]', run("xprop", "-id", str(w), "WM_NAME", check=False).stdout)
        if w != app.frame and is_viewable(w) and geometry(w)[3] > 100 and untitled:
            return w
    return None


if __name__ == "__main__":
    unittest.main()
