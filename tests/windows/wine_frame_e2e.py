"""Drives tessora.exe under Wine on the X server named by $DISPLAY (scripts/windows-e2e): the frame
appears, its single-capture button saves the screen beneath the frame pixel for pixel, a picture
put on the clipboard while the clipboard switch is on is saved as it was, the settings file
appears beside the program at exit, and a global hotkey set there saves a picture. Run by scripts/windows-e2e, which builds the
program, starts Xvfb + openbox and a Wine prefix, and passes:

    wine_frame_e2e.py WINE DEPLOY_FOLDER OUT_FOLDER
"""

import os
import shutil
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import (CAPTURE_SIZE, FRAME_INSET, STRIP_HEIGHT, TOOLBAR_LEFT, TOOLBAR_WIDTH,  # noqa: E402
                     BUTTON_HALF_WIDTH, click, geometry, run, screenshot, set_root_pixels, wait_for,
                     windows_named)

SINGLE_CAPTURE, CLIPBOARD_SWITCH, EXIT = 1, 8, 13


def coordinate_picture(width, height):
    """Every pixel tells where it is: red and green are x and y modulo 256, blue their high bits."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes((x & 255, y & 255, ((x >> 8) << 4) | (y >> 8)))
    return Image.frombytes("RGB", (width, height), bytes(pixels))


def origin_of(picture):
    r, g, b = picture.getpixel((0, 0))[:3]
    return r + ((b >> 4) << 8), g + ((b & 15) << 8)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def find_frame():
    for window in windows_named("Tessora"):
        x, y, width, height = geometry(window)
        if width > 2 * FRAME_INSET + 600 and height > 2 * FRAME_INSET + 300:
            return window
    return None


def pictures_in(folder):
    found = []
    for parent, _, names in os.walk(folder):
        found += [os.path.join(parent, name) for name in names if name.lower().endswith(".png")]
    return found


class Running:
    """The program started under Wine, its frame shown and the box at start dismissed."""

    def __init__(self, wine, exe, work, log, screenshot_to=None):
        started = time.monotonic()
        self.process = subprocess.Popen([wine, windows_path(exe)], cwd=work, stdout=log, stderr=subprocess.STDOUT)
        try:
            frame = wait_for(find_frame, timeout=120, what="the frame window")
            print(f"frame after {time.monotonic() - started:.1f} s")
            # The command line is not built on Windows yet: the program says so in a box at start.
            box = wait_for(lambda: [w for w in windows_named("Tessora") if w != frame], timeout=30,
                           what="the box saying the command line is unavailable")[0]
            time.sleep(1.0)  # the first paint
            if screenshot_to:
                screenshot().save(screenshot_to)
            run("xdotool", "windowactivate", "--sync", str(box), "key", "Return")
            wait_for(lambda: box not in windows_named("Tessora"), what="the box to close")
        except BaseException:
            self.kill()
            raise
        x, y, width, height = geometry(frame)
        self.client = (x + FRAME_INSET, y + FRAME_INSET)
        self.toolbar_left = self.client[0] + (width - 2 * FRAME_INSET - TOOLBAR_WIDTH) // 2
        self.strip_centre_y = y + height - FRAME_INSET - STRIP_HEIGHT // 2

    def press(self, number):
        click(self.toolbar_left + TOOLBAR_LEFT[number] + BUTTON_HALF_WIDTH, self.strip_centre_y)

    def exit(self):
        self.press(EXIT)
        status = self.process.wait(timeout=60)
        assert status == 0, f"exit status {status}"

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def main():
    wine, deploy, out = sys.argv[1:4]
    # A folder with a Japanese name: the program, its settings file and its pictures live there.
    program_folder = os.path.join(out, "run", "画面の記録")
    shutil.rmtree(os.path.join(out, "run"), ignore_errors=True)
    shutil.copytree(deploy, program_folder)
    work = os.path.join(program_folder, "作業")
    os.mkdir(work)
    exe = os.path.join(program_folder, "tessora.exe")

    screen = screenshot()
    pattern = coordinate_picture(*screen.size)
    pattern_path = os.path.join(out, "pattern.png")
    pattern.save(pattern_path)
    set_root_pixels(pattern_path)
    wait_for(lambda: screenshot().getpixel((300, 200)) == pattern.getpixel((300, 200)), what="the desktop picture")

    started = time.monotonic()
    with open(os.path.join(out, "program.log"), "w") as log:
        program = Running(wine, exe, work, log, os.path.join(out, "frame.png"))
        try:
            client = program.client
            press = program.press

            press(SINGLE_CAPTURE)
            saved = wait_for(lambda: pictures_in(work), timeout=30, what="a saved picture")
            assert len(saved) == 1, saved
            wait_for(lambda: os.path.getsize(saved[0]) > 0, what="the picture's content")
            time.sleep(0.5)  # written whole before it is named, but the name may come first on Wine
            picture = Image.open(saved[0]).convert("RGB")
            print(f"saved {os.path.relpath(saved[0], out)} {picture.size}")
            assert picture.size == CAPTURE_SIZE, (picture.size, CAPTURE_SIZE)
            origin = origin_of(picture)
            assert origin == client, f"the picture starts at {origin}, the frame's inside at {client}"
            expected = pattern.crop((origin[0], origin[1], origin[0] + picture.width, origin[1] + picture.height))
            differing = sum(1 for a, b in zip(picture.getdata(), expected.getdata()) if a != b)
            assert differing == 0, f"{differing} pixels differ from the screen beneath the frame"
            print("the picture equals the screen beneath the frame")

            # A picture another program puts on the clipboard: X's image/png reaches the Windows
            # clipboard through Wine, and the switch saves it as it was.
            press(CLIPBOARD_SWITCH)
            time.sleep(0.3)  # the press first, then the offer
            offered = pattern.crop((333, 222, 333 + 97, 222 + 61))
            offered_path = os.path.join(out, "offered.png")
            offered.save(offered_path)
            owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i",
                                      offered_path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                clips = os.path.join(work, "ClipBrdImg")
                clip = wait_for(lambda: pictures_in(clips), timeout=30, what="the clipboard's picture saved")
                wait_for(lambda: os.path.getsize(clip[0]) > 0, what="the clipboard picture's content")
                time.sleep(0.5)
                got = Image.open(clip[0]).convert("RGB")
                assert got.size == offered.size, (got.size, offered.size)
                assert list(got.getdata()) == list(offered.getdata()), "the clipboard's picture changed"
                print(f"saved {os.path.relpath(clip[0], out)}: the clipboard's picture as offered")
            finally:
                owner.kill()
                owner.wait()

            program.exit()
        finally:
            program.kill()
    ini = os.path.join(program_folder, "tessora.ini")
    wait_for(lambda: os.path.exists(ini), timeout=10, what="the settings file beside the program")
    with open(ini, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert lines[0] == "[Capture]", lines[0]
    keys = [line.split("=", 1)[0] for line in lines[1:] if "=" in line]
    assert len(keys) == 13, keys
    values = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
    assert values["SaveDir_SnglCapture"] == windows_path(os.path.join(work, "SingleImg")) + "\\", values
    print(f"settings file with {len(keys)} keys beside the program")

    # A global hotkey, kept in a section of its own, saves while another window has the focus.
    with open(ini, "a", encoding="utf-8") as f:
        f.write("[Hotkeys]\nSingleCapture=Ctrl+Shift+F9\n")
    before = len(pictures_in(work))
    with open(os.path.join(out, "program-hotkeys.log"), "w") as log:
        program = Running(wine, exe, work, log)
        try:
            def pressed_and_saved():  # the key is taken a moment after the frame shows
                run("xdotool", "key", "ctrl+shift+F9")
                try:
                    return wait_for(lambda: len(pictures_in(work)) > before, timeout=1, what="a picture")
                except AssertionError:
                    return False

            wait_for(pressed_and_saved, timeout=30, what="a picture after the hotkey")
            print("the hotkey saved a picture")
            program.exit()
        finally:
            program.kill()
    print(f"whole run {time.monotonic() - started:.1f} s")
    print("wine_frame_e2e: passed")


if __name__ == "__main__":
    main()
