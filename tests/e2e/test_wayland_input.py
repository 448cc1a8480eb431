"""The frame under a Wayland compositor (headless sway, XWayland) as a user meets it: clicks made
with a pointer device of the compositor, which picks the window under the pointer as it does for
a mouse, and windows of other programs mapped and focused over the frame."""

import select
import subprocess
import unittest

from harness import FRAME_INSET, PICTURE_WINDOW, SIZING_FRAME, STRIP_HEIGHT, as_runner, wait_for
from sway_session import SCREEN, VIRTUAL_POINTER, SwaySession, VirtualPointer


class PointerUnderSway(SwaySession):
    portal = True  # a single capture then saves a file

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.picture_window = cls.runnable(PICTURE_WINDOW)
            cls.pointer = VirtualPointer(cls.runnable(VIRTUAL_POINTER), cls.sway, SCREEN)
        except BaseException:
            super().tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.pointer.close()
        super().tearDownClass()

    def start_frame(self):
        """The program, its frame floating and settled: (process, shots folder, frame, geometry).
        Placed at whole pixels: sway centres a new floating window, at half a pixel where the free
        space is odd, while X keeps whole ones; a click through the frame then lands a pixel off."""
        proc, shots = self.start_program()
        frame = wait_for(lambda: self.visible_windows(proc.pid), timeout=30, what="the frame")[0]
        wait_for(lambda: self.settled(frame), what="the frame to settle")
        self.sway.swaymsg('[class="^Tessora$"] move position 100 40')
        return proc, shots, frame, wait_for(lambda: (g := self.settled(frame)) and g[:2] == (100, 40) and g,
                                            what="the frame placed")

    def other_window(self, platform):
        """A window of another program, on XWayland ("xcb") or native ("wayland"), which sway
        tiles and focuses as it maps it; it reports each press, in its own coordinates."""
        proc = subprocess.Popen(as_runner([self.picture_window, "--managed", "--rect", "0,0,400,300"],
                                          dict(self.sway.session_env(), QT_QPA_PLATFORM=platform)),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        self.assertEqual(self.next_line(proc, 30), "shown")
        wait_for(lambda: self.sway_window("picture-window").get("visible") and self.sway_window("picture-window")["focused"],
                 timeout=30, what="the other window mapped and focused")
        return proc

    def sway_window(self, title):
        return next((w for w in self.sway.windows() if w.get("name") == title), {})

    def content_origin(self, title):
        """Where sway shows the window's own pixels, inside its border and title bar."""
        window = self.sway_window(title)
        return window["rect"]["x"] + window["window_rect"]["x"], window["rect"]["y"] + window["window_rect"]["y"]

    @staticmethod
    def next_line(proc, timeout=10):
        ready, _, _ = select.select([proc.stdout], [], [], timeout)
        return proc.stdout.readline().strip() if ready else None

    def assert_pressed_at(self, other, point):
        origin = self.content_origin("picture-window")
        self.assertEqual(self.next_line(other), f"pressed 1 {point[0] - origin[0]} {point[1] - origin[1]}", point)

    def test_a_click_in_the_inside_reaches_the_x11_window_beneath_and_one_on_the_strip_the_strip(self):
        proc, shots, frame, (x, y, w, h) = self.start_frame()
        # Mapped after the frame and focused, tiled: floating windows stay above tiled ones.
        other = self.other_window("xcb")
        for point in [(x + w // 2, y + h // 3),  # the middle of the inside
                      (x + SIZING_FRAME, y + h // 2),  # its first pixel inside the sizing frame
                      (x + w // 3, y + h - FRAME_INSET - STRIP_HEIGHT - 1)]:  # just above the strip
            with self.subTest(point=point):
                self.pointer.click(*point)
                self.assert_pressed_at(other, point)
        self.pointer.click(*self.button_centre(frame, 1))
        wait_for(lambda: self.pictures(shots), timeout=30, what="the single capture")
        self.assertEqual(self.geometry(frame), (x, y, w, h))
        # The press on the strip would have come before the capture it started.
        self.assertIsNone(self.next_line(other, 0), "a click on the strip reached the window beneath")

    def test_a_drag_on_the_strip_moves_the_frame(self):
        proc, shots, frame, (x, y, w, h) = self.start_frame()
        grip = (x + FRAME_INSET + 10, y + h - FRAME_INSET - STRIP_HEIGHT // 2)  # left of the toolbar
        self.pointer.drag(*grip, grip[0] + 120, grip[1] + 60)
        wait_for(lambda: self.settled(frame) == (x + 120, y + 60, w, h), what="the frame moved with the pointer")
        # Still where sway draws it: the next click on its button is the strip's.
        self.pointer.click(*self.button_centre(frame, 1))
        wait_for(lambda: self.pictures(shots), timeout=30, what="the single capture")

    def test_a_floating_window_focused_over_the_strip_covers_it_until_the_frame_is_clicked(self):
        # sway has no always-on-top: it raises the floating window that takes the focus.
        proc, shots, frame, (x, y, w, h) = self.start_frame()
        other = self.other_window("xcb")
        button = self.button_centre(frame, 1)
        self.sway.swaymsg(f'[title="picture-window"] floating enable, resize set 400 200, '
                          f'move position {button[0] - 100} {button[1] - 100}, focus')
        wait_for(lambda: [n["name"] for n in self.sway.windows()] == ["Tessora", "picture-window"],
                 what="the other window floating above the frame")
        self.pointer.click(*button)
        self.assert_pressed_at(other, button)
        # A click on the frame's border (the right button, which starts no resizing) raises it.
        self.pointer.click(x + w // 2, y + 1, "right")
        wait_for(lambda: [n["name"] for n in self.sway.windows()] == ["picture-window", "Tessora"],
                 what="the frame above again")
        self.pointer.click(*button)
        wait_for(lambda: self.pictures(shots), timeout=30, what="the single capture")
        self.assertIsNone(self.next_line(other, 0), "a click on the strip reached the other window")

    def test_a_click_in_the_inside_is_lost_over_a_native_wayland_window_and_one_beside_the_frame_arrives(self):
        # XWayland 22.1 gives sway the frame's whole window for input, ignoring its input shape:
        # sway sends the click to the frame, where X finds no window of its own beneath. With an
        # XWayland that passes the input shape on, this fails and the README's Wayland section is
        # due.
        proc, shots, frame, (x, y, w, h) = self.start_frame()
        other = self.other_window("wayland")
        beside = (x // 2, y + h // 2)
        self.pointer.click(*beside)
        self.assert_pressed_at(other, beside)
        self.pointer.click(x + w // 2, y + h // 3)
        self.assertIsNone(self.next_line(other, 5), "the click through the inside reached the native window")

if __name__ == "__main__":
    unittest.main()
