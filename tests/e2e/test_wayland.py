"""A Wayland session: headless sway with XWayland, run as an unprivileged user (sway refuses
root). The program runs on X11 under XWayland, whose screen reads come back black, and takes
the screen through the desktop portal's Screenshot interface where a portal answers; where none
does, it says so and never saves the black pictures XWayland gives."""

import os
import subprocess
import time
import unittest

from PIL import Image

from harness import FRAME_INSET, STRIP_HEIGHT, as_runner, make_busy_picture, max_difference, wait_for
from sway_session import SCREEN, SwaySession


class WithoutPortal(SwaySession):
    def test_a_grab_of_the_screen_is_refused_and_writes_no_file(self):
        target = os.path.join(self.dir, "grab.png")
        result = self.sway.run([self.capture_once, "--rect", "0,0,640,480", "--format", "png", target])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Wayland", result.stderr)
        self.assertFalse(os.path.exists(target))

    def test_the_program_runs_on_x11_says_why_and_never_saves_a_black_picture(self):
        proc, shots = self.start_program()
        # An X11 window on XWayland (a native Wayland window would be invisible to the X server),
        # and the notice box over it.
        windows = wait_for(lambda: len(w := self.visible_windows(proc.pid)) >= 2 and w, timeout=30,
                           what="the frame and the notice")
        sizes = {w: self.geometry(w) for w in windows}
        frame = max(windows, key=lambda w: sizes[w][2] * sizes[w][3])
        notice = [w for w in windows if w != frame]
        self.assertEqual(len(notice), 1)
        self.sway.run(["xdotool", "windowactivate", "--sync", str(notice[0]), "key", "Return"])
        wait_for(lambda: self.visible_windows(proc.pid) == [frame], what="the notice to close")
        # The single-capture button: an error box instead of a black picture.
        self.click_button(frame, 1)
        wait_for(lambda: len(self.visible_windows(proc.pid)) == 2, what="the error box")
        self.assertEqual(self.pictures(os.path.dirname(shots)), [])
        self.assertIsNone(proc.poll())


class WithPortal(SwaySession):
    portal = True

    def setUp(self):
        # The desktop alone, whatever an earlier test showed: the windows of a program just ended
        # leave the screen some time later.
        self.sway.show_desktop(0)
        with Image.open(self.sway.pictures[0]) as picture:
            desktop = picture.convert("RGB")
        wait_for(lambda: max_difference(self.sway.grim(0, 0, *SCREEN), desktop) == 0, timeout=30,
                 what="the desktop alone on the screen")

    def assert_same_as_grim(self, path, x, y, w, h):
        with Image.open(path) as saved:
            picture = saved.convert("RGB")
        expected = self.sway.grim(x, y, w, h)
        self.assertEqual(picture.size, expected.size)
        self.assertEqual(max_difference(picture, expected), 0, path)

    def test_a_grab_holds_exactly_what_grim_reads_there_and_leaves_no_file_behind(self):
        for rect in [(100, 50, 400, 300), (SCREEN[0] - 64, SCREEN[1] - 32, 64, 32), (0, 0, *SCREEN)]:
            with self.subTest(rect=rect):
                target = os.path.join(self.folder(), "grab.png")
                result = self.sway.run([self.capture_once, "--rect", ",".join(map(str, rect)), "--format", "png", target])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assert_same_as_grim(target, *rect)
        # The wlroots portal always writes the whole screen to this name, readable by every user.
        self.assertFalse(os.path.exists("/tmp/out.png"))
        # What lies off the screen is white, as on X11.
        target = os.path.join(self.folder(), "edge.png")
        result = self.sway.run([self.capture_once, "--rect", f"{SCREEN[0] - 10},0,20,10", "--format", "png", target])
        self.assertEqual(result.returncode, 0, result.stderr)
        with Image.open(target) as edge:
            self.assertEqual(edge.convert("RGB").crop((10, 0, 20, 10)).getextrema(), ((255, 255),) * 3)
            self.assertEqual(max_difference(edge.convert("RGB").crop((0, 0, 10, 10)),
                                            self.sway.grim(SCREEN[0] - 10, 0, 10, 10)), 0)

    def test_on_a_scaled_output_a_grab_keeps_every_pixel_of_the_region(self):
        # At scale 2 XWayland's root spans the layout in logical pixels, half the output's.
        self.sway.swaymsg("output HEADLESS-1 scale 2")
        self.addCleanup(self.sway.swaymsg, "output HEADLESS-1 scale 1")
        wait_for(lambda: self.sway.root_size() == (SCREEN[0] // 2, SCREEN[1] // 2), what="the root to follow the scale")
        rect = (101, 51, 200, 150)
        target = os.path.join(self.folder(), "scaled.png")
        result = self.sway.run([self.capture_once, "--rect", ",".join(map(str, rect)), "--format", "png", target])
        self.assertEqual(result.returncode, 0, result.stderr)
        with Image.open(target) as saved:
            self.assertEqual(saved.size, (400, 300))
        self.assert_same_as_grim(target, *rect)

    def test_single_and_continuous_captures_hold_the_desktop_beneath_the_frame(self):
        # Ticks every 300 ms; near-duplicates are skipped.
        proc, shots = self.start_program("AutoSaveIntarval=300\nAutoSavePeriod=1\nNotSaveSimilarImage=1\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        # With a portal there is no notice box: the frame alone, floating whole on the screen
        # where sway centred it (a tiled frame would fill the screen).
        x, y, w, h = wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.assertEqual(self.visible_windows(proc.pid), [frame])
        self.assertLess(w, SCREEN[0])
        self.assertTrue(0 <= x and 0 <= y and y + h <= SCREEN[1], (x, y, w, h))
        inside = (x + FRAME_INSET, y + FRAME_INSET, w - 2 * FRAME_INSET, h - 2 * FRAME_INSET - STRIP_HEIGHT)

        self.click_button(frame, 1)
        single = wait_for(lambda: self.pictures(shots), timeout=30, what="the single capture")
        self.assertEqual(len(single), 1)
        self.assert_same_as_grim(single[0], *inside)
        # The inside is see-through: what is saved is sway's desktop picture itself, shown 1:1.
        with Image.open(single[0]) as saved, Image.open(self.sway.pictures[0]) as desktop:
            left, top, width, height = inside
            self.assertEqual(max_difference(saved.convert("RGB"),
                                            desktop.convert("RGB").crop((left, top, left + width, top + height))), 0)

        # A continuous run over the same desktop saves nothing: every tick is a near-duplicate of
        # the single capture before it. A new desktop picture is saved as soon as a tick sees it.
        self.click_button(frame, 5)
        saved = lambda: [p for p in self.pictures(shots) if p not in single]
        # Only to let ticks pass over the same screen (every 300 ms, each as long as a portal
        # round trip): a slow machine makes this check weaker, never wrong.
        time.sleep(3)
        self.assertEqual(saved(), [])
        self.sway.show_desktop(1)
        wait_for(lambda: saved(), timeout=30, what="the new desktop saved")
        # The last picture is the new desktop (one taken while sway swapped pictures may lie
        # between).
        wait_for(lambda: self.same_as_grim(saved()[-1], inside), timeout=30, what="the new desktop saved whole")
        self.click_button(frame, 5)
        self.assertIsNone(proc.poll())
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")

    def test_a_capture_with_the_strip_holds_the_desktop_beneath_the_strip(self):
        proc, shots = self.start_program("IncldCntrlArea_SnglCapture=1\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        x, y, w, h = wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.click_button(frame, 1)
        saved = wait_for(lambda: self.pictures(shots), timeout=30, what="the capture")
        left, top = x + FRAME_INSET, y + FRAME_INSET
        with Image.open(saved[0]) as picture, Image.open(self.sway.pictures[0]) as desktop:
            beneath = desktop.convert("RGB").crop((left, top, x + w - FRAME_INSET, y + h - FRAME_INSET))
            self.assertEqual(max_difference(picture.convert("RGB"), beneath), 0)
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")

    def test_a_picture_a_wayland_program_copies_is_saved_through_xwaylands_clipboard_bridge(self):
        proc, shots = self.start_program()
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.click_button(frame, 8)  # the clipboard switch
        source = os.path.join(self.folder(), "copied.png")
        make_busy_picture(source, 480, 320, seed=5)
        os.chmod(source, 0o644)
        # wl-copy is a native Wayland client: sway hands its selection to XWayland's clipboard.
        with open(source, "rb") as data:
            copier = subprocess.Popen(as_runner(["wl-copy", "--foreground", "--type", "image/png"], self.sway.session_env()),
                                      stdin=data, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (copier.kill(), copier.wait()))
        saved = wait_for(lambda: self.pictures(shots), timeout=30, what="the copied picture saved")
        self.assertEqual(len(saved), 1)
        with Image.open(saved[0]) as picture, Image.open(source) as copied:
            self.assertEqual(max_difference(picture.convert("RGB"), copied.convert("RGB")), 0)

    def same_as_grim(self, path, inside):
        with Image.open(path) as saved:
            return max_difference(saved.convert("RGB"), self.sway.grim(*inside)) == 0


if __name__ == "__main__":
    unittest.main()
