#!/usr/bin/python3
"""Times a capture through the desktop portal against grim in a Wayland session.

    bench/portal_vs_grim.py [build dir]     (env: ROUNDS=15, RUN_ROUNDS=3; run as root: sway runs as nobody)

Starts the headless sway session of the Wayland end-to-end test (XWayland, a D-Bus session,
PipeWire, the wlroots portal) showing a reproducible desktop-like picture, and times whole
processes round by round, the order reversed every other round so that all see the same load:
capture_once for a 1044 x 563 region through the portal (the program's path: the portal writes
the whole layout with grim, we read it, crop and write the region), grim -g for the same region,
and grim for the whole layout. Prints medians and the ratio to grim -g, and checks that every
capture_once file equals grim's picture of the region.

Then continuous runs over a region that changes every 50 ms (an X11 window under XWayland), 10 s
at 200 ms each, taken in turn by the three paths of a run in each round: the portal's screen cast
(screencast_run: the program's grabber, streaming through PipeWire), the screenshot portal
(screencast_run --screenshots) and grim -g started every 200 ms. For each: the median time of one
grab, and the CPU seconds of the run spent by the client (the tool or the grim processes), the
wlroots portal (with the grim it starts for screenshots) and sway. The portal runs with the
library of the Wayland end-to-end test that lets it cast from shared memory on a headless sway."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
from PIL import Image, ImageChops  # noqa: E402

from harness import as_runner, give_to_runner  # noqa: E402
from sway_session import DMABUF_HINT, Sway  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
ROUNDS = int(os.environ.get("ROUNDS", "15"))
RUN_ROUNDS = int(os.environ.get("RUN_ROUNDS", "3"))
REGION = (118, 78, 1044, 563)
RUN_INTERVAL_MS = 200
RUN_GRABS = 50


def cpu_seconds(pid):
    """User and system time of a process and its waited-for children, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(v) for v in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def run_tool(command, env):
    """Runs a whole run of screencast_run; returns (grab times in s, its CPU seconds)."""
    with tempfile.TemporaryFile() as errors:
        proc = subprocess.Popen(as_runner(command, env), stdout=subprocess.PIPE, stderr=errors, text=True)
        out = proc.stdout.read()
        _, status, usage = os.wait4(proc.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            errors.seek(0)
            sys.exit(f"{command} failed: {errors.read().decode()}")
    return [float(v) / 1000 for v in out.split()], usage.ru_utime + usage.ru_stime


def run_grim(region, out, env):
    """grim -g every RUN_INTERVAL_MS for RUN_GRABS grabs; returns (grab times, CPU seconds)."""
    x, y, w, h = region
    times, cpu = [], 0.0
    start = time.monotonic()
    for n in range(RUN_GRABS):
        time.sleep(max(0.0, start + (n + 1) * RUN_INTERVAL_MS / 1000 - time.monotonic()))
        began = time.perf_counter()
        proc = subprocess.Popen(as_runner(["grim", "-g", f"{x},{y} {w}x{h}", out], env))
        _, _, usage = os.wait4(proc.pid, 0)
        times.append(time.perf_counter() - began)
        cpu += usage.ru_utime + usage.ru_stime
    return times, cpu


def continuous_runs(sway, work, backend):
    """The three paths of a run over a changing region, in turn, RUN_ROUNDS times."""
    animation = None
    try:
        x, y, w, h = REGION
        window = os.path.join(work, "picture_window")
        shutil.copy2(os.path.join(BUILD, "tests", "picture_window"), window)
        tool = os.path.join(work, "screencast_run")
        shutil.copy2(os.path.join(BUILD, "bench", "screencast_run"), tool)
        os.chmod(window, 0o755)
        os.chmod(tool, 0o755)
        animation = subprocess.Popen(as_runner([window, "--rect", f"{x},{y},{w},{h}", "--animate", "50"],
                                               sway.session_env()), stdout=subprocess.PIPE, text=True)
        animation.stdout.readline()  # "shown"
        compositor = int(subprocess.run(["pgrep", "-g", str(sway.proc.pid), "-x", "sway"],
                                        capture_output=True, text=True).stdout.split()[0])
        rect = f"{x},{y},{w},{h}"
        paths = {
            "ScreenCast (PipeWire)": lambda out: run_tool([tool, rect, str(RUN_INTERVAL_MS), str(RUN_GRABS), out],
                                                          sway.session_env()),
            "Screenshot portal": lambda out: run_tool([tool, "--screenshots", rect, str(RUN_INTERVAL_MS),
                                                       str(RUN_GRABS), out], sway.session_env()),
            "grim -g every 200 ms": lambda out: run_grim(REGION, os.path.join(out, "grim.png"), sway.session_env()),
        }
        results = {name: {"grab": [], "client": [], "portal": [], "sway": [], "length": []} for name in paths}
        names = list(paths)
        for round_ in range(RUN_ROUNDS):
            for name in names if round_ % 2 == 0 else reversed(names):
                out = tempfile.mkdtemp(dir=work)
                give_to_runner(out)
                portal_before, sway_before = cpu_seconds(backend.pid), cpu_seconds(compositor)
                began = time.monotonic()
                grabs, client = paths[name](out)
                results[name]["length"].append(time.monotonic() - began)
                results[name]["grab"].extend(grabs)
                results[name]["client"].append(client)
                results[name]["portal"].append(cpu_seconds(backend.pid) - portal_before)
                results[name]["sway"].append(cpu_seconds(compositor) - sway_before)
                shutil.rmtree(out, ignore_errors=True)
        print(f"# continuous runs: {RUN_GRABS} grabs every {RUN_INTERVAL_MS} ms of a {w} x {h} region that changes"
              f" every 50 ms, {RUN_ROUNDS} rounds; CPU seconds per run (median)")
        anchor = statistics.median(results["grim -g every 200 ms"]["grab"])
        for name, r in results.items():
            grab = statistics.median(r["grab"])
            print(f"{name:24} grab median {grab * 1000:7.1f} ms (ratio to grim -g {grab / anchor:5.2f})"
                  f"  run {statistics.median(r['length']):5.1f} s"
                  f"  CPU client {statistics.median(r['client']):5.2f} s  portal {statistics.median(r['portal']):5.2f} s"
                  f"  sway {statistics.median(r['sway']):5.2f} s")
    finally:
        if animation:
            animation.kill()
            animation.wait()


def main():
    sway = Sway(portal=True)
    try:
        if not sway.wait_ready():
            sys.exit(f"sway did not start: {sway.error()}")
        work = tempfile.mkdtemp(prefix="tessora-portal-bench-")
        give_to_runner(work)
        # The portal with the library that lets it cast, before anything asks the portal.
        backend = sway.start_casting_portal(work, os.path.join(work, "portal-wlr.log")) \
            if os.path.exists(DMABUF_HINT) else None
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
        if backend:
            try:
                continuous_runs(sway, work, backend)
            finally:
                backend.kill()
                backend.wait()
        else:
            print(f"# continuous runs left out: {DMABUF_HINT} not built")
    finally:
        sway.close()


if __name__ == "__main__":
    main()
