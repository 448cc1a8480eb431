#!/usr/bin/python3
"""Times a capture through the desktop portal against grim in a Wayland session.

    bench/portal_vs_grim.py [build dir]     (env: ROUNDS=15; run as root: sway runs as nobody)

Starts the headless sway session of the Wayland end-to-end test (XWayland, a D-Bus session,
PipeWire, the wlroots portal) showing a reproducible desktop-like picture, and times whole
processes round by round, the order reversed every other round so that all see the same load:
capture_once for a 1044 x 563 region through the portal (the program's path: the portal writes
the whole layout with grim, we read it, crop and write the region), grim -g for the same region,
and grim for the whole layout. Prints medians and the ratio to grim -g, and checks that every
capture_once file equals grim's picture of the region."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from PIL import Image, ImageChops  # noqa: E402

from harness import as_runner, give_to_runner  # noqa: E402
from sway_session import Sway  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
ROUNDS = int(os.environ.get("ROUNDS", "15"))
REGION = (118, 78, 1044, 563)


def main():
    sway = Sway(portal=True)
    try:
        if not sway.wait_ready():
            sys.exit(f"sway did not start: {sway.error()}")
        work = tempfile.mkdtemp(prefix="tessora-portal-bench-")
        give_to_runner(work)
        x, y, w, h = REGION
        programs = {
            "capture_once (portal)": lambda out: [os.path.join(BUILD, "bench", "capture_once"), "--rect",
                                                  f"{x},{y},{w},{h}", "--format", "png", out],
            "grim -g region": lambda out: ["grim", "-g", f"{x},{y} {w}x{h}", out],
            "grim whole layout": lambda out: ["grim", out],
        }
        # The portal starts on first use: not part of any round.
        warm = os.path.join(work, "warm.png")
        subprocess.run(as_runner(programs["capture_once (portal)"](warm), sway.session_env()), check=True)
        times = {name: [] for name in programs}
        names = list(programs)
        for round_ in range(ROUNDS):
            for name in names if round_ % 2 == 0 else reversed(names):
                out = os.path.join(work, f"{name.split()[0]}-{round_}.png")
                start = time.perf_counter()
                subprocess.run(as_runner(programs[name](out), sway.session_env()), check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                times[name].append(time.perf_counter() - start)
                if name.startswith("capture_once"):
                    ours = out
                elif name.startswith("grim -g"):
                    with Image.open(ours) as a, Image.open(out) as b:
                        if ImageChops.difference(a.convert("RGB"), b.convert("RGB")).getbbox():
                            sys.exit(f"round {round_}: capture_once differs from grim -g")
        print(f"# {time.ctime()}, {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f},"
              f" {ROUNDS} rounds, sway headless 1280 x 720, region {w} x {h}")
        anchor = statistics.median(times["grim -g region"])
        for name in programs:
            median = statistics.median(times[name])
            print(f"{name:24} median {median * 1000:7.1f} ms  min {min(times[name]) * 1000:7.1f} ms"
                  f"  ratio to grim -g {median / anchor:5.2f}")
    finally:
        sway.close()


if __name__ == "__main__":
    main()
