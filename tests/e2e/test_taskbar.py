"""The compact toolbar under openbox with a taskbar (tint2): no taskbar button of its own, no
minimise or maximise, and never lost while the frame is narrow."""

import os
import subprocess
import time
import unittest

from harness import (PanelTestCase, Tessora, click, drag, geometry, is_viewable, run, screenshot,
                     settled_geometry, wait_for)

SCREEN_W, SCREEN_H = 1920, 1080
PANEL_H = 30
TASK_COLOUR = (255, 0, 0)
ACTIVE_TASK_COLOUR = (0, 255, 0)

# A bottom panel with the task list only on black; every task a block of one colour (green for the
# active window), 10 pixels apart, so that the buttons can be counted on the screen.
TINT2RC = f"""
rounded = 0
border_width = 0
background_color = #000000 100
border_color = #000000 100

rounded = 0
border_width = 0
background_color = #ff0000 100
border_color = #ff0000 100

rounded = 0
border_width = 0
background_color = #00ff00 100
border_color = #00ff00 100

panel_items = T
panel_size = 100% {PANEL_H}
panel_margin = 0 0
panel_padding = 0 0 0
panel_background_id = 1
panel_position = bottom center horizontal
panel_layer = top
panel_dock = 0
wm_menu = 0
autohide = 0
strut_policy = follow_size

taskbar_mode = single_desktop
taskbar_padding = 0 0 10
taskbar_background_id = 0
taskbar_active_background_id = 0
taskbar_name = 0

task_text = 0
task_icon = 0
task_tooltip = 0
task_centered = 0
task_maximum_size = 100 {PANEL_H}
task_padding = 0 0 0
task_background_id = 2
task_active_background_id = 3
task_urgent_background_id = 2
task_iconified_background_id = 2
"""


def task_buttons():
    """The task buttons on the panel, left to right, each by its background colour: the runs of
    pixels other than the panel's black along one row (icon and title lie inside a run)."""
    shot = screenshot()
    y = SCREEN_H - PANEL_H // 2
    found, run_colours = [], set()
    for x in range(SCREEN_W + 1):
        colour = shot.getpixel((x, y)) if x < SCREEN_W else (0, 0, 0)
        if colour != (0, 0, 0):
            run_colours.add(colour)
        elif run_colours:
            found.append(ACTIVE_TASK_COLOUR if ACTIVE_TASK_COLOUR in run_colours else TASK_COLOUR)
            run_colours = set()
    return found


def net_wm_property(window, name):
    return run("xprop", "-id", str(window), name, check=False).stdout


class TaskbarTest(PanelTestCase):
    TINT2RC = TINT2RC

    def narrow(self, app):
        x, y, w, h = app.frame_geometry()
        drag(x + w - 2, y + h // 2, x + w - 2 - 500, y + h // 2, steps=12)
        return wait_for(app.compact_window, what="the compact window")

    def exit_from_compact_window(self, app):
        time.sleep(0.3)
        click(*app.compact_button_centre(10))
        self.assertEqual(app.wait_exit(), 0)

    def test_compact_window_has_no_taskbar_button_and_no_minimise_or_maximise(self):
        with Tessora() as app:
            wait_for(lambda: len(task_buttons()) == 1, what="the frame's taskbar button")
            compact = self.narrow(app)
            state = net_wm_property(compact, "_NET_WM_STATE")
            self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
            self.assertIn("_NET_WM_STATE_SKIP_PAGER", state)
            actions = wait_for(lambda: net_wm_property(compact, "_NET_WM_ALLOWED_ACTIONS"),
                               what="the allowed actions")
            self.assertIn("_NET_WM_ACTION_CLOSE", actions)
            self.assertIn("_NET_WM_ACTION_MOVE", actions)
            self.assertNotIn("_NET_WM_ACTION_MINIMIZE", actions)
            self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", actions)
            # A window shown and activated after the compact window marks the point by which the
            # taskbar has seen both: then the frame and that window have a button, nothing else.
            later = subprocess.Popen(["xmessage", "-geometry", "+50+50", "-title", "later", "later"])
            try:
                window = int(wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name",
                                                  "^later$", check=False).stdout.split(),
                                      what="the later window")[0])
                run("xdotool", "windowactivate", str(window), check=False)
                wait_for(lambda: task_buttons() and task_buttons()[-1] == ACTIVE_TASK_COLOUR,
                         what="the later window's button, active")
                self.assertEqual(task_buttons(), [TASK_COLOUR, ACTIVE_TASK_COLOUR])
            finally:
                later.kill()
                later.wait()
            self.exit_from_compact_window(app)

    def test_compact_window_stays_in_view_while_the_frame_is_narrow(self):
        with Tessora() as app:
            compact = self.narrow(app)
            start = settled_geometry(compact)
            # Asked to be maximised and iconified all the same (by a pager or a script): the
            # window manager refuses both; the frame stays too.
            run("wmctrl", "-i", "-r", str(compact), "-b", "add,maximized_vert,maximized_horz")
            run("xdotool", "windowminimize", str(compact))
            # Moved a little afterwards: once it is where it was asked to go, the earlier
            # requests have been dealt with.
            run("xdotool", "windowmove", str(compact), str(start[0] + 40), str(start[1] + 30))
            wait_for(lambda: geometry(compact)[:2] != start[:2], what="the compact window moved")
            state = net_wm_property(compact, "_NET_WM_STATE")
            self.assertNotIn("_NET_WM_STATE_HIDDEN", state)
            self.assertNotIn("_NET_WM_STATE_MAXIMIZED", state)
            self.assertEqual(geometry(compact)[2:], start[2:])
            self.assertTrue(is_viewable(compact) and is_viewable(app.frame))
            # Minimising the program takes both away; restoring the frame brings both back.
            time.sleep(0.3)
            click(*app.compact_button_centre(8))
            wait_for(lambda: not is_viewable(app.frame) and not is_viewable(compact),
                     what="both windows iconified")
            run("wmctrl", "-i", "-a", str(app.frame))
            wait_for(lambda: is_viewable(app.frame) and is_viewable(compact), what="both windows back")
            self.exit_from_compact_window(app)


if __name__ == "__main__":
    unittest.main()
