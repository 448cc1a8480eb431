"""A recorded lecture as H.264 at a lecture's quality: text slides, some built in three steps, some
faded into the next, a burnt-in clock and a moving face cam. Made from nothing each time, so no
video file is kept in the sources."""

import subprocess

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WIDTH, HEIGHT, FPS = 960, 540, 25
CLOCK_BOX = (800, 8, 952, 44)  # x0, y0, x1, y1
CAM_BOX = (760, 330, 952, 532)  # where the face cam moves about
CAM_SIZE = (120, 120)
TITLE_BAND = (40, 70, 130)


class Slide:
    """steps: how many build steps (1 = shown whole); fade: seconds of cross-fade into it."""

    def __init__(self, number, steps=1, fade=0.0, seconds=6.0):
        self.number, self.steps, self.fade, self.seconds = number, steps, fade, seconds


def default_deck(count=14, seconds=6.5):
    """Every third slide builds in three steps, every fourth fades in."""
    return [Slide(n, steps=3 if n % 3 == 1 else 1, fade=1.0 if n % 4 == 2 else 0.0, seconds=seconds)
            for n in range(count)]


def render(slide, step):
    """The slide with step + 1 of its bullet groups shown."""
    picture = Image.new("RGB", (WIDTH, HEIGHT), (250, 250, 245))
    draw = ImageDraw.Draw(picture)
    title = ImageFont.truetype(FONT_BOLD, 40)
    body = ImageFont.truetype(FONT, 26)
    draw.rectangle((0, 0, WIDTH, 70), fill=TITLE_BAND)
    draw.text((30, 12), f"Chapter {slide.number + 1}: packaging notes", font=title, fill=(255, 255, 255))
    lines_per_step = 3 if slide.steps > 1 else 7
    for i in range(lines_per_step * (step + 1)):
        draw.text((50, 100 + 44 * i), f"\u2022 point {i + 1} of slide {slide.number + 1}: "
                  f"build, test and upload {(slide.number * 7 + i) % 13}", font=body, fill=(20, 20, 20))
    draw.text((30, HEIGHT - 36), f"page {slide.number + 1}", font=body, fill=(90, 90, 90))
    return picture


def timeline(deck):
    """(start, picture) for every step, and where each fade begins: [(start, picture, fade)]."""
    events, t = [], 0.0
    for slide in deck:
        step_gap = 1.0
        for step in range(slide.steps):
            events.append((t + step * step_gap, render(slide, step), slide.fade if step == 0 else 0.0))
        t += slide.seconds
    return events, t


def frame_at(events, t, face, clock_font):
    current, previous = None, None
    for start, picture, fade in events:
        if start <= t:
            previous, current = current, (start, picture, fade)
    start, picture, fade = current
    if fade and previous and t < start + fade:
        picture = Image.blend(previous[1], picture, (t - start) / fade)
    frame = picture.copy()
    draw = ImageDraw.Draw(frame)
    draw.rectangle(CLOCK_BOX, fill=(0, 0, 0))
    seconds = int(t * 10)
    draw.text((CLOCK_BOX[0] + 8, CLOCK_BOX[1] + 4), f"00:{seconds // 600:02d}:{seconds // 10 % 60:02d}.{seconds % 10}",
              font=clock_font, fill=(255, 255, 255))
    # The face cam wanders inside its box.
    span_x = CAM_BOX[2] - CAM_BOX[0] - CAM_SIZE[0]
    span_y = CAM_BOX[3] - CAM_BOX[1] - CAM_SIZE[1]
    x = CAM_BOX[0] + int(span_x * (0.5 + 0.5 * ((t * 0.7) % 2 - 1)))
    y = CAM_BOX[1] + int(span_y * (0.5 + 0.5 * ((t * 0.45) % 2 - 1)))
    frame.paste(face, (x, y))
    return frame


def make_lecture(path, deck, crf=23):
    """Encodes the deck to path with libx264; returns the video's length in seconds."""
    events, length = timeline(deck)
    face = Image.new("RGB", CAM_SIZE, (200, 150, 120))
    ImageDraw.Draw(face).ellipse((25, 15, 95, 95), fill=(230, 190, 160))
    clock_font = ImageFont.truetype(FONT, 22)
    encoder = subprocess.Popen(
        ["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{WIDTH}x{HEIGHT}",
         "-r", str(FPS), "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-crf", str(crf),
         "-pix_fmt", "yuv420p", path], stdin=subprocess.PIPE)
    try:
        for n in range(int(length * FPS)):
            encoder.stdin.write(frame_at(events, n / FPS, face, clock_font).tobytes())
    finally:
        encoder.stdin.close()
        encoder.wait()
    if encoder.returncode != 0:
        raise RuntimeError("ffmpeg failed")
    return length


if __name__ == "__main__":
    import sys
    print(make_lecture(sys.argv[1], default_deck()))
