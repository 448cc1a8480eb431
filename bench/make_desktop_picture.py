#!/usr/bin/python3
"""Writes a reproducible desktop-like picture: a gradient wallpaper, windows with title bars,
lines of text, list rows and buttons, a gradient panel and a noisy photo-like patch.

    make_desktop_picture.py OUTPUT.png [--size 1920x1080] [--seed 1]

The same size and seed give the same pixels (on a machine with the same fonts).
"""
import argparse
import random

from PIL import Image, ImageChops, ImageDraw, ImageFont

WORDS = ["File", "Edit", "View", "capture", "settings", "folder", "window", "image", "1920",
         "pixels", "Open...", "Tessora", "report", "OK", "Cancel", "123.45", "Help", "Tools"]
FONT_PATHS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]


def load_font(size):
    for path in FONT_PATHS:
        try:
            return ImageFont.truetype(path, size)
        except OSError:
            pass
    return ImageFont.load_default()


def gradient(width, height, start, end, horizontal):
    """A linear gradient from start to end colour."""
    steps = width if horizontal else height
    line = Image.new("RGB", (steps, 1))
    line.putdata([tuple(int(s + (e - s) * i / max(1, steps - 1)) for s, e in zip(start, end))
                  for i in range(steps)])
    if not horizontal:
        line = line.transpose(Image.Transpose.ROTATE_270)
    return line.resize((width, height), Image.Resampling.NEAREST)


def noisy_patch(rng, width, height):
    """Smooth shading with sensor-like noise, like a photo."""
    base = Image.merge("RGB", [
        gradient(width, height, (40,), (240,), True).split()[0],
        gradient(width, height, (60,), (210,), False).split()[0],
        Image.new("L", (width, height), 90),
    ])
    noise = Image.frombytes("L", (width, height), rng.randbytes(width * height))
    up = noise.point(lambda v: max(0, v - 240))     # sparse positive noise
    down = noise.point(lambda v: max(0, 15 - v))    # sparse negative noise
    small = noise.point(lambda v: v % 7)            # fine grain everywhere
    rgb = [ImageChops.subtract(ImageChops.add(channel, ImageChops.add(up, small)), down)
           for channel in base.split()]
    return Image.merge("RGB", rgb)


def make_picture(width, height, seed):
    rng = random.Random(seed)
    picture = gradient(width, height, (28, 64, 112), (120, 40, 90), False)
    draw = ImageDraw.Draw(picture)
    font = load_font(13)
    for _ in range(max(2, width * height // 250000)):
        ww, wh = rng.randint(width // 6, width // 2), rng.randint(height // 6, height // 2)
        wx, wy = rng.randint(0, max(0, width - ww)), rng.randint(0, max(0, height - wh))
        draw.rectangle([wx, wy, wx + ww - 1, wy + wh - 1], fill=(246, 246, 246),
                       outline=(90, 90, 90))
        draw.rectangle([wx, wy, wx + ww - 1, wy + 27],
                       fill=(rng.randint(40, 90), rng.randint(60, 120), rng.randint(120, 200)))
        draw.text((wx + 8, wy + 6), rng.choice(WORDS) + " - Tessora", fill="white", font=font)
        for y in range(wy + 48, wy + wh - 40, 18):
            if (y // 18) % 2 == 0:
                draw.rectangle([wx + 1, y - 13, wx + ww - 2, y + 4], fill=(232, 238, 247))
            line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9)))
            draw.text((wx + 10, y - 12), line, fill=(20, 20, 20), font=font)
        for b in range(3):
            bx = wx + ww - 90 * (b + 1)
            if bx <= wx:
                break
            draw.rectangle([bx, wy + wh - 34, bx + 79, wy + wh - 9], fill=(225, 225, 225),
                           outline=(120, 120, 120))
            draw.text((bx + 22, wy + wh - 28), rng.choice(["OK", "Cancel", "Help"]), fill="black",
                      font=font)
    panel_height = max(1, height // 24)
    picture.paste(gradient(width, panel_height, (250, 200, 60), (60, 120, 250), True),
                  (0, height - panel_height))
    pw, ph = max(1, width // 4), max(1, height // 4)
    picture.paste(noisy_patch(rng, pw, ph), (rng.randint(0, width - pw), rng.randint(0, height - ph)))
    return picture


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--size", default="1920x1080", help="WIDTHxHEIGHT")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.lower().split("x"))
    make_picture(width, height, args.seed).save(args.output)


if __name__ == "__main__":
    main()
