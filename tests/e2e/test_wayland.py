"""A Wayland session: headless sway with XWayland, run as an unprivileged user (sway refuses
root). The program runs on X11 under XWayland, whose screen reads come back black, and takes
the screen through the desktop portal's Screenshot interface where a portal answers; where none
does, it says so and never saves the black pictures XWayland gives."""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

from PIL import Image

from harness import (FRAME_INSET, STRIP_HEIGHT, as_runner, give_to_runner, make_busy_picture, max_difference,
                     runner_ids, wait_for)
from sway_session import BUILD, DMABUF_HINT, SCREEN, SwaySession

# What the program says on the error output when a run cannot have the screen cast.
FALLBACK_NOTICE = "連続キャプチャはスクリーンショットで続けます"
SCREENCAST_RUN = os.path.join(BUILD, "bench", "screencast_run")
# What sway shows where no background picture is drawn.
SWAY_BACKGROUND = (63, 63, 63)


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


class PortalSession(SwaySession):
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

    def same_as_grim(self, path, inside):
        with Image.open(path) as saved:
            return max_difference(saved.convert("RGB"), self.sway.grim(*inside)) == 0

    def same_picture(self, path, expected):
        with Image.open(path) as saved:
            return max_difference(saved.convert("RGB"), expected) == 0


class WithPortal(PortalSession):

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

        # A continuous run over the same desktop keeps its first tick only, though the single
        # capture just took that screen: every later tick is a near-duplicate of it. A new desktop
        # picture is saved as soon as a tick sees it.
        self.click_button(frame, 5)
        saved = lambda: [p for p in self.pictures(shots) if p not in single]
        first = wait_for(lambda: saved(), timeout=30, what="the run's first tick")
        self.assert_same_as_grim(first[0], *inside)
        # Only to let ticks pass over the same screen (every 300 ms, each as long as a portal
        # round trip): a slow machine makes this check weaker, never wrong.
        time.sleep(3)
        self.assertEqual(saved(), first)
        self.sway.show_desktop(1)
        wait_for(lambda: len(saved()) > len(first), timeout=30, what="the new desktop saved")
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

    def test_a_fast_run_the_portal_cannot_cast_goes_on_with_screenshots_and_says_so_once(self):
        # This portal refuses every screen cast of a sway without a GPU (it wants a DMA-BUF
        # format): every tick of a run faster than a screenshot is then a screenshot.
        proc, shots = self.start_program("AutoSaveIntarval=200\nAutoSavePeriod=1\nNotSaveSimilarImage=0\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        x, y, w, h = wait_for(lambda: self.settled(frame), what="the frame to settle")
        inside = (x + FRAME_INSET, y + FRAME_INSET, w - 2 * FRAME_INSET, h - 2 * FRAME_INSET - STRIP_HEIGHT)
        self.click_button(frame, 5)
        wait_for(lambda: len(self.pictures(shots)) >= 3, timeout=60, what="three ticks saved")
        self.click_button(frame, 5)
        for path in self.pictures(shots):
            self.assert_same_as_grim(path, *inside)
        with open(self.log, encoding="utf-8") as log:
            self.assertEqual(log.read().count(FALLBACK_NOTICE), 1)
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")
        with open(self.ini) as ini:
            self.assertNotIn("[Wayland]", ini.read())

    def series_hint_height(self, proc, frame):
        """The height of the series button's hint where it shows as the pointer rests on the
        button (a hand's small moves included)."""
        x, y = self.button_centre(frame, 5)
        self.sway.run(["xdotool", "mousemove", "0", "0"])

        def shown():
            self.sway.run(["xdotool", "mousemove", str(x + int(time.monotonic()) % 3), str(y)])
            out = self.sway.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", ""]).stdout
            return [int(w) for w in out.split() if int(w) != frame]
        return self.geometry(wait_for(shown, timeout=30, interval=0.5, what="the hint")[0])[3]

    def test_a_run_faster_than_a_screenshot_says_so_in_the_series_buttons_hint(self):
        # Screenshots take 0.07–0.9 s here: a 20 ms run cannot keep up, and the countdown's two
        # lines get a third.
        proc, shots = self.start_program("AutoSaveIntarval=20\nAutoSavePeriod=1\nNotSaveSimilarImage=0\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        idle = self.series_hint_height(proc, frame)  # one line
        self.click_button(frame, 5)
        wait_for(lambda: len(self.pictures(shots)) >= 3, timeout=60, what="three ticks saved")
        running = self.series_hint_height(proc, frame)
        self.click_button(frame, 5)
        self.assertGreater(running, 2 * idle, (idle, running))
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")


class OnMixedScales(PortalSession):
    """One output at scale 1 beside one at scale 2: the screenshot portal's picture is at scale 2
    throughout, the unscaled output enlarged in it."""

    def test_a_grab_keeps_the_scale_of_the_outputs_beneath_it(self):
        self.sway.swaymsg("create_output")
        self.addCleanup(self.sway.swaymsg, "output HEADLESS-1 position 0 0")
        self.addCleanup(self.sway.swaymsg, "output HEADLESS-2 disable")
        # Sway lays a new output first: both are placed.
        self.sway.swaymsg("output HEADLESS-1 position 0 0")
        self.sway.swaymsg(f"output HEADLESS-2 resolution {SCREEN[0]}x{SCREEN[1]} position {SCREEN[0]} 0 scale 2")
        wait_for(lambda: self.sway.root_size() == (SCREEN[0] + SCREEN[0] // 2, SCREEN[1]), what="the second output")
        with Image.open(self.sway.pictures[0]) as picture:
            desktop = picture.convert("RGB")
        wait_for(lambda: max_difference(self.sway.grim(0, 0, *SCREEN), desktop) == 0, timeout=30,
                 what="the desktop on the first output")
        # Wholly on the unscaled output, on the scaled one, and across both.
        for rect, scale in [((101, 51, 786, 398), 1), ((SCREEN[0] + 21, 11, 300, 200), 2), ((SCREEN[0] - 50, 20, 100, 80), 2)]:
            with self.subTest(rect=rect):
                target = os.path.join(self.folder(), "grab.png")
                result = self.sway.run([self.capture_once, "--rect", ",".join(map(str, rect)), "--format", "png", target])
                self.assertEqual(result.returncode, 0, result.stderr)
                with Image.open(target) as saved:
                    picture = saved.convert("RGB")
                expected = self.sway.grim(*rect)
                self.assertEqual(picture.size, (rect[2] * scale, rect[3] * scale))
                self.assertEqual(picture.size, expected.size)
                if scale == 2:
                    self.assertEqual(max_difference(picture, expected), 0)
                else:
                    # The portal's grim enlarges the unscaled output bilinearly, which keeps none
                    # of its pixels for certain: the pixel at each centre is the nearest there is.
                    same = sum(a == b for a, b in zip(picture.getdata(), expected.getdata()))
                    print(f"{same} of {rect[2] * rect[3]} pixels as the output's own", file=sys.stderr)
                    self.assertGreater(same, 0.85 * rect[2] * rect[3])


class WithScreenCast(PortalSession):
    """The wlroots portal started with a library that lets it cast from shared memory, as it
    would on a compositor with a GPU: a fast run streams the screen through PipeWire."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(DMABUF_HINT):
            raise unittest.SkipTest(f"not built: {DMABUF_HINT}")
        super().setUpClass()
        cls.backend_log = os.path.join(cls.dir, "portal-wlr.log")
        cls.backend = cls.sway.start_casting_portal(cls.dir, cls.backend_log)

    @classmethod
    def tearDownClass(cls):
        cls.backend.kill()
        cls.backend.wait()
        super().tearDownClass()

    def screenshot_requests(self):
        with open(self.backend_log) as log:
            return log.read().count("dbus: option interactive:")

    def test_a_fast_run_streams_the_screen_exactly_and_ends_the_stream_with_the_run(self):
        # Every tick is saved, so that the pictures count the grabs.
        proc, shots = self.start_program("AutoSaveIntarval=200\nAutoSavePeriod=1\nNotSaveSimilarImage=0\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        x, y, w, h = wait_for(lambda: self.settled(frame), what="the frame to settle")
        inside = (x + FRAME_INSET, y + FRAME_INSET, w - 2 * FRAME_INSET, h - 2 * FRAME_INSET - STRIP_HEIGHT)
        beneath = [self.sway.grim(*inside)]
        self.assertEqual(self.sway.cast_streams(), 0)

        # Two runs: the first lets the user choose and is remembered, the second restores it.
        for run in range(2):
            with self.subTest(run=run):
                self.sway.show_desktop(0)
                wait_for(lambda: max_difference(self.sway.grim(*inside), beneath[0]) == 0, what="desktop 0")
                before = set(self.pictures(shots))
                saved = lambda: [p for p in self.pictures(shots) if p not in before]
                screenshots_before = self.screenshot_requests()
                self.click_button(frame, 5)
                wait_for(lambda: self.sway.cast_streams() == 1, timeout=30, what="the portal's stream")
                wait_for(lambda: len(saved()) >= 1, timeout=30, what="the first tick")
                # The screen changes under the frame; each change is saved from the stream.
                for shown in (1, 0, 1):
                    self.sway.show_desktop(shown)
                    if len(beneath) == 1:
                        wait_for(lambda: max_difference(self.sway.grim(*inside), beneath[0]) != 0, what="desktop 1")
                        beneath.append(self.sway.grim(*inside))
                    wait_for(lambda: saved() and self.same_picture(saved()[-1], beneath[shown]), timeout=30,
                             what=f"desktop {shown} saved")
                self.click_button(frame, 5)
                # The run's end closes the session: the compositor stops recording.
                wait_for(lambda: self.sway.cast_streams() == 0, timeout=30, what="the stream to end")
                # The pictures came from the stream: screenshots were asked for only while the
                # still screen had not started it.
                screenshots = self.screenshot_requests() - screenshots_before
                self.assertLess(screenshots, len(saved()) / 2, f"{screenshots} screenshots for {len(saved())} ticks")
                # Every picture is exactly one of the two desktops, or sway's plain grey, which it shows
                # for a frame or two while it swaps its background picture.
                plain = Image.new("RGB", beneath[0].size, SWAY_BACKGROUND)
                matches = [next((i for i, b in enumerate(beneath + [plain]) if self.same_picture(p, b)), None)
                           for p in saved()]
                self.assertNotIn(None, matches)
                shown = [m for m in matches if m != len(beneath)]
                self.assertEqual([m for i, m in enumerate(shown) if i == 0 or shown[i - 1] != m], [0, 1, 0, 1])
                with open(self.ini) as ini:
                    token = re.search(r"^ScreenCastRestoreToken=(.*)$", ini.read(), re.M)
                if run == 0:
                    # xdg-desktop-portal keeps the choice and gives a token for it.
                    self.assertTrue(token and token.group(1), "a restore token kept")
        with open(self.backend_log) as log:
            self.assertIn("restoring session from data", log.read())
        with open(self.log, encoding="utf-8") as log:
            self.assertNotIn(FALLBACK_NOTICE, log.read())
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")

    def run_while_the_desktop_changes(self, rect, count=10):
        """screencast_run grabbing rect every 200 ms while the desktop beneath changes; returns
        its pictures, what each may be (either desktop there, or sway's plain grey between them,
        as grim reads them) and how many screenshots the portal was asked for meanwhile."""
        beneath = []
        for shown in (0, 1):
            self.sway.show_desktop(shown)

            def drawn():
                # Sway shows its plain grey while it swaps pictures.
                picture = self.sway.grim(*rect)
                plain = picture.getextrema() == tuple((c, c) for c in SWAY_BACKGROUND)
                return not plain and (not beneath or max_difference(picture, beneath[0]) != 0) and picture
            beneath.append(wait_for(drawn, what=f"desktop {shown}"))
        beneath.append(Image.new("RGB", beneath[0].size, SWAY_BACKGROUND))
        tool = self.runnable(SCREENCAST_RUN)
        out = self.folder()
        screenshots_before = self.screenshot_requests()
        errors = os.path.join(out, "errors.txt")
        with open(errors, "w") as error_output:
            run = subprocess.Popen(as_runner([tool, ",".join(map(str, rect)), "200", str(count), out],
                                             self.sway.session_env()),
                                   stdout=subprocess.DEVNULL, stderr=error_output)
        self.addCleanup(lambda: (run.kill(), run.wait()))
        shown = 0
        while run.poll() is None:
            shown = 1 - shown
            self.sway.show_desktop(shown)
            time.sleep(0.4)
        with open(errors) as error_output:
            self.assertEqual(run.returncode, 0, error_output.read())
        pictures = self.pictures(out)
        self.assertEqual(len(pictures), count)
        return pictures, beneath, self.screenshot_requests() - screenshots_before

    def assert_each_is_one_of(self, pictures, beneath):
        for path in pictures:
            with Image.open(path) as saved:
                picture = saved.convert("RGB")
            self.assertEqual(picture.size, beneath[0].size, path)
            self.assertTrue(any(max_difference(picture, b) == 0 for b in beneath), path)

    def test_a_fast_run_on_a_scaled_output_streams_the_frames_own_place(self):
        # The portal names the stream's size in the output's pixels, twice the layout's here.
        self.sway.swaymsg("output HEADLESS-1 scale 2")
        self.addCleanup(self.sway.swaymsg, "output HEADLESS-1 scale 1")
        wait_for(lambda: self.sway.root_size() == (SCREEN[0] // 2, SCREEN[1] // 2), what="the root to follow the scale")
        rect = (101, 51, 343, 174)
        pictures, beneath, screenshots = self.run_while_the_desktop_changes(rect)
        self.assertEqual(beneath[0].size, (686, 348))
        self.assert_each_is_one_of(pictures, beneath)
        # Taken from the stream, not only from screenshots.
        self.assertLess(screenshots, len(pictures) / 2)

    def test_a_fast_run_on_a_turned_output_holds_the_screen_as_grim_reads_it(self):
        for transform in ("180", "90", "flipped"):
            with self.subTest(transform=transform):
                self.sway.swaymsg(f"output HEADLESS-1 transform {transform}")
                self.addCleanup(self.sway.swaymsg, "output HEADLESS-1 transform normal")
                size = SCREEN[::-1] if transform == "90" else SCREEN
                wait_for(lambda: self.sway.root_size() == size, what="the root to follow the turn")
                pictures, beneath, _ = self.run_while_the_desktop_changes((101, 301, 300, 200), count=6)
                self.assert_each_is_one_of(pictures, beneath)

    def test_a_restore_token_the_portal_rejects_is_replaced_and_the_run_still_streams(self):
        # A token edited by hand: the portal refuses the whole request with it.
        proc, shots = self.start_program("AutoSaveIntarval=200\nAutoSavePeriod=1\nNotSaveSimilarImage=0\n"
                                         "[Wayland]\nScreenCastRestoreToken=not-a-token\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.click_button(frame, 5)
        wait_for(lambda: self.sway.cast_streams() == 1, timeout=30, what="the portal's stream")
        wait_for(lambda: self.pictures(shots), timeout=30, what="a tick saved")
        self.click_button(frame, 5)
        wait_for(lambda: self.sway.cast_streams() == 0, timeout=30, what="the stream to end")
        with open(self.ini) as ini:
            token = re.search(r"^ScreenCastRestoreToken=(.*)$", ini.read(), re.M)
        self.assertTrue(token and token.group(1) and token.group(1) != "not-a-token", token)
        with open(self.log, encoding="utf-8") as log:
            self.assertNotIn(FALLBACK_NOTICE, log.read())


# The one name the wlroots portal writes every screenshot to, in the folder all users share.
SHARED_PICTURE = "/tmp/out.png"


def remove_shared_picture():
    if os.path.islink(SHARED_PICTURE) or os.path.isfile(SHARED_PICTURE):
        os.unlink(SHARED_PICTURE)
    elif os.path.isdir(SHARED_PICTURE):
        shutil.rmtree(SHARED_PICTURE)


# Another local user reading the shared name as fast as it can until told to stop; prints how
# often the name was there and how often it gave a non-empty file.
SNOOPER = """
import os, signal, sys
seen = copied = 0
stop = []
signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
while not stop:
    try:
        with open(sys.argv[1], "rb") as f:
            copied += len(f.read()) > 0
        seen += 1
    except PermissionError:
        seen += 1
    except OSError:
        pass
print(seen, copied)
"""


class SharedPictureName(PortalSession):
    """The wlroots portal's screenshooter writes the whole layout to /tmp/out.png, with the mode of
    whatever file is there or 0644; the program must keep that name its own."""

    def setUp(self):
        super().setUp()
        remove_shared_picture()
        self.addCleanup(remove_shared_picture)

    def capture(self):
        target = os.path.join(self.folder(), "grab.png")
        return target, self.sway.run([self.capture_once, "--rect", "0,0,64,64", "--format", "png", target])

    def test_another_user_never_reads_the_screen_there(self):
        # A user other than the program's and root (who reads anything).
        other = next(uid for uid in (1, 2, 3) if uid != runner_ids()[0])
        snooper = subprocess.Popen(["setpriv", f"--reuid={other}", f"--regid={other}", "--clear-groups",
                                    "/usr/bin/python3", "-c", SNOOPER, SHARED_PICTURE], stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (snooper.kill(), snooper.wait()))
        for _ in range(5):
            target, result = self.capture()
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(os.path.getsize(target) > 0)
        snooper.terminate()
        seen, copied = map(int, snooper.communicate(timeout=30)[0].split())
        # The name was there while captures ran (the snooper could have read it), never readable.
        self.assertGreater(seen, 0)
        self.assertEqual(copied, 0)
        self.assertFalse(os.path.lexists(SHARED_PICTURE))

    def test_an_entry_of_another_user_or_a_link_is_refused_and_left_as_it_was(self):
        notes = os.path.join(self.folder(), "notes.txt")
        with open(notes, "w") as f:
            f.write("the user's notes")
        give_to_runner(notes)

        def plain_file(mode):
            def plant():
                open(SHARED_PICTURE, "w").close()
                os.chmod(SHARED_PICTURE, mode)
            return plant
        cases = [("a file anyone may write", plain_file(0o666), "root"),
                 ("a file others may read", plain_file(0o644), "root"),
                 ("a folder", lambda: os.mkdir(SHARED_PICTURE), "root"),
                 ("a link to the user's file", lambda: os.symlink(notes, SHARED_PICTURE), "root"),
                 ("a second name of the user's file", lambda: os.link(notes, SHARED_PICTURE), "nobody")]
        for name, plant, owner in cases:
            with self.subTest(name):
                remove_shared_picture()
                plant()
                target, result = self.capture()
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(SHARED_PICTURE, result.stderr)
                self.assertIn(owner, result.stderr)
                self.assertFalse(os.path.exists(target))
                if os.path.isfile(SHARED_PICTURE) and not os.path.samefile(SHARED_PICTURE, notes):
                    self.assertEqual(os.path.getsize(SHARED_PICTURE), 0)
        with open(notes) as f:
            self.assertEqual(f.read(), "the user's notes")


class SlowScreenCastChoice(PortalSession):
    """The casting wlroots portal asking which screen to share through a chooser the user takes
    a few seconds to answer."""

    CHOICE_SECONDS = 4

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(DMABUF_HINT):
            raise unittest.SkipTest(f"not built: {DMABUF_HINT}")
        super().setUpClass()
        tools = os.path.join(cls.dir, "chooser")
        os.mkdir(tools)
        os.chmod(tools, 0o777)
        cls.asked = os.path.join(tools, "asked")
        cls.chosen = os.path.join(tools, "chosen")
        chooser = os.path.join(tools, "choose")
        with open(chooser, "w") as f:
            f.write(f"#!/bin/sh\n: > {cls.asked}\nsleep {cls.CHOICE_SECONDS}\n: > {cls.chosen}\necho HEADLESS-1\n")
        os.chmod(chooser, 0o755)
        config = os.path.join(tools, "config")
        with open(config, "w") as f:
            f.write(f"[screencast]\nchooser_type=simple\nchooser_cmd={chooser}\n")
        os.chmod(config, 0o644)
        cls.backend = cls.sway.start_casting_portal(cls.dir, os.path.join(cls.dir, "portal-wlr.log"), config)

    @classmethod
    def tearDownClass(cls):
        cls.backend.kill()
        cls.backend.wait()
        super().tearDownClass()

    def test_the_frame_answers_while_the_user_chooses_the_screen_a_run_casts(self):
        proc, shots = self.start_program("AutoSaveIntarval=200\nAutoSavePeriod=1\nNotSaveSimilarImage=0\n")
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.click_button(frame, 5)
        wait_for(lambda: os.path.exists(self.asked), timeout=30, what="the portal asking which screen")
        started = time.monotonic()
        result = self.sway.run([self.ini[:-len(".ini")], "--show"])
        print(f"--show answered in {time.monotonic() - started:.2f} s while the chooser was open",
              file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(self.chosen), "answered only once the screen was chosen")
        # The run goes on meanwhile, then streams once the choice is made.
        wait_for(lambda: self.pictures(shots), timeout=30, what="a tick saved")
        wait_for(lambda: self.sway.cast_streams() == 1, timeout=30, what="the portal's stream")
        self.click_button(frame, 5)
        wait_for(lambda: self.sway.cast_streams() == 0, timeout=30, what="the stream to end")
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")


class SlowPortal(PortalSession):
    """The wlroots portal with a screenshooter that takes its time (a slow machine, a large layout,
    a busy compositor), as long as the file slow-grim-delay says."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        tools = os.path.join(cls.dir, "slow-tools")
        os.mkdir(tools)
        os.chmod(tools, 0o777)
        cls.delay_file = os.path.join(tools, "delay")
        cls.written = os.path.join(tools, "written")
        cls.set_delay(0)
        grim = os.path.join(tools, "grim")
        with open(grim, "w") as f:
            f.write(f'#!/bin/sh\nsleep "$(cat {cls.delay_file})"\n/usr/bin/grim "$@"\ns=$?\n: > {cls.written}\nexit $s\n')
        os.chmod(grim, 0o755)
        # Started before anything asks the portal, so that the bus does not start one without it.
        env = dict(cls.sway.session_env(), PATH=f"{tools}:/usr/bin:/bin")
        cls.backend = subprocess.Popen(as_runner(["/usr/libexec/xdg-desktop-portal-wlr", "-r"], env),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "org.freedesktop.impl.portal.desktop.wlr" in cls.sway.bus_names(), timeout=30,
                 what="the wlroots portal on the bus")

    @classmethod
    def tearDownClass(cls):
        cls.backend.kill()
        cls.backend.wait()
        super().tearDownClass()

    @classmethod
    def set_delay(cls, seconds):
        if os.path.exists(cls.written):
            os.unlink(cls.written)
        with open(cls.delay_file, "w") as f:
            f.write(str(seconds))
        os.chmod(cls.delay_file, 0o644)

    def setUp(self):
        self.set_delay(0)
        super().setUp()
        remove_shared_picture()
        self.addCleanup(remove_shared_picture)
        self.addCleanup(self.set_delay, 0)

    def command(self, *arguments):
        return self.sway.run([self.ini[:-len(".ini")], *arguments])

    def test_the_frame_answers_while_the_portal_works_and_presses_meanwhile_are_dropped(self):
        proc, shots = self.start_program()
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.set_delay(6)
        self.click_button(frame, 1)
        # Another command is answered at once, before the capture is saved.
        wait_for(lambda: os.path.lexists(SHARED_PICTURE), timeout=30, what="the screenshot asked for")
        self.assertEqual(self.command("--show").returncode, 0)
        self.assertEqual(self.pictures(shots), [])
        for _ in range(3):
            self.click_button(frame, 1)
        self.assertEqual(self.pictures(shots), [])
        wait_for(lambda: self.pictures(shots), timeout=30, what="the capture saved")
        # Only to give replayed presses their time (each would take the delay): a slow machine
        # makes this check weaker, never wrong.
        time.sleep(8)
        self.assertEqual(len(self.pictures(shots)), 1)
        self.assertEqual(self.visible_windows(proc.pid), [frame], "no error box")

    def test_a_portal_slower_than_the_deadline_fails_the_command_with_its_reason_and_leaves_nothing(self):
        proc, shots = self.start_program()
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.set_delay(34)
        result = self.command("--capture")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("時間内", result.stderr)
        # The answer that comes after the program gave up leaves no screen at the shared name.
        wait_for(lambda: os.path.exists(self.written), timeout=30, what="the screenshooter to finish")
        wait_for(lambda: not os.path.lexists(SHARED_PICTURE), timeout=30, what="the late picture removed")
        self.assertEqual(self.pictures(shots), [])


if __name__ == "__main__":
    unittest.main()
