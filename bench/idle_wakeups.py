#!/usr/bin/env python3
"""Counts how often the idle program wakes up: the context switches of all its threads (voluntary
and involuntary, from /proc/<pid>/task/*/status) over SECONDS (default 60) from the moment its frame
is shown, as a user who starts it and leaves it alone sees it, and over the part after the first
15 s: with the default settings under a panel with a notification area (tint2, so the tray icon
is docked; notifications need the session bus the command below starts), and with hotkeys and
notifications off and no panel. Anchor, measured alternately in the same run: a bare Qt window
(tests/tools/picture_window) left alone as long.

Run: scripts/in-own-x-session dbus-run-session -- env TESSORA_BIN=build/tessora \
    PICTURE_WINDOW=build/tests/picture_window /usr/bin/python3 bench/idle_wakeups.py [SECONDS]
"""
import contextlib
import glob
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import PictureWindow, Tessora, start_tint2  # noqa: E402
from test_tray import TINT2RC  # noqa: E402

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
# The count starts once the window is shown; start-up work (placing the frame, the first paint)
# is over after SETTLED, and the rate from then on is reported too.
SETTLED = 15.0

QUIET = ("[Hotkeys]\nSingleCapture=\nSeriesCapture=\nClipboardCapture=\n"
         "[Notifications]\nEnabled=0\n")


def switches(pid):
    """Per thread id: voluntary + involuntary context switches so far."""
    counts = {}
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue  # the thread ended meanwhile
        tid = status.split("/")[4]
        counts[tid] = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
    return counts


def wakeups_per_second(pid):
    """Wake-ups per second over SECONDS from now and over the part after SETTLED, and the wake-ups
    of each thread that woke."""
    start = switches(pid)
    time.sleep(SETTLED)
    settled = switches(pid)
    time.sleep(SECONDS - SETTLED)
    end = switches(pid)

    # A thread started meanwhile counts from zero; one that ended is lost (none is expected).
    def since(before):
        return {tid: n - before.get(tid, 0) for tid, n in end.items()}

    per_thread = since(start)
    busy = {tid: n for tid, n in per_thread.items() if n}
    return (sum(per_thread.values()) / SECONDS,
            sum(since(settled).values()) / (SECONDS - SETTLED), busy)


def thread_names(pid, tids):
    names = {}
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names[tid] = f.read().strip()
        except OSError:
            names[tid] = "?"
    return names


def measure_program(settings):
    with Tessora(settings=settings) as app:
        rate, settled, busy = wakeups_per_second(app.proc.pid)
        names = thread_names(app.proc.pid, busy)
    return rate, settled, {f"{names[t]}[{t}]": n for t, n in busy.items()}


def measure_anchor():
    with PictureWindow(100, 100, 300, 200) as window:
        rate, _, _ = wakeups_per_second(window.proc.pid)
    return rate


def ratio(subject, anchor):
    return f"{subject / anchor:.2f}" if anchor > 0 else ("0" if subject == 0 else "inf")


@contextlib.contextmanager
def tray_panel():
    panel = start_tint2(tempfile.mkdtemp(prefix="tessora-idle-"), TINT2RC)
    try:
        yield
    finally:
        panel.kill()
        panel.wait()


for label, settings, desktop in (
        ("default settings, tray panel", None, tray_panel),
        ("hotkeys and notifications off, no panel", QUIET, contextlib.nullcontext)):
    with desktop():
        anchor = measure_anchor()
        rate, settled, busy = measure_program(settings)
    print(f"{label}: {rate:.2f} wake-ups/s over {SECONDS:.0f} s from the frame's showing "
          f"({settled:.2f}/s after the first {SETTLED:.0f} s); anchor (bare Qt window) "
          f"{anchor:.2f}/s; x_anchor {ratio(rate, anchor)}")
    for thread, count in sorted(busy.items(), key=lambda item: -item[1]):
        print(f"    {thread}: {count}")
