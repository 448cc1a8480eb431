#!/usr/bin/env python3
"""Measures the continuous-capture tick schedule of the real program: 30 s at 100 ms over a window
that repaints every 50 ms, the near-duplicate test off so that every tick writes a file; the file
names carry the capture times. Run: scripts/in-own-x-session env TESSORA_BIN=build/tessora \
    PICTURE_WINDOW=build/tests/picture_window /usr/bin/python3 bench/tick_drift.py"""
import glob
import os
import re
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'e2e'))
from harness import *
folder = tempfile.mkdtemp()
with Tessora(settings=f"[Capture]\nSaveDir_SeriesCapture={folder}/\nSaveSeriesCaptureToSubDir=0\nAutoSaveIntarval=100\nNotSaveSimilarImage=0\n") as app:
    cx, cy, cw, ch = app.client_rect()
    with PictureWindow(cx + 50, cy + 50, 500, 300, animate_ms=50):
        app.click_button(5)
        time.sleep(30)
        app.click_button(5)
names = sorted(os.path.basename(f) for f in glob.glob(folder + "/*.png"))
def ms(n):
    m = re.match(r"\d{8}_(\d\d)(\d\d)(\d\d)_(\d{3})", n); h, mi, s, z = map(int, m.groups()); return ((h*60+mi)*60+s)*1000+z
t = [ms(n) for n in names]
gaps = [b - a for a, b in zip(t, t[1:])]
print("files", len(t), "span ms", t[-1]-t[0], "expected ticks", (t[-1]-t[0])/100 + 1)
print("gap median", sorted(gaps)[len(gaps)//2], "min", min(gaps), "max", max(gaps))
print("drift of last tick vs start + k*100:", t[-1] - (t[0] + 100*(len(t)-1)), "ms over", len(t)-1, "ticks")
