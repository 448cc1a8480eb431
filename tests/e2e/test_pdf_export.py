"""tessora --pdf: a folder of a run's pictures becomes one PDF, read back by poppler."""

import os
import random
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import zlib

from PIL import Image, ImageChops

from harness import TESSORA_BIN

BUILD = os.environ.get("TESSORA_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
SAVE_PICTURE = os.path.join(BUILD, "bench", "save_picture")
# pdftoppm smooths an image drawn at 1:1; from four times on it repeats each pixel unchanged.
RENDER_SCALE = 4


def tessora_pdf(*args):
    """The command without a display: it must need none."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["QT_QPA_PLATFORM"] = "xcb"  # would fail if anything asked for a window
    return subprocess.run([TESSORA_BIN, "--pdf", *args], capture_output=True, text=True,
                          env=env, timeout=120)


def noisy_picture(width, height, seed):
    """Screen-like content: flat areas, text-like noise and a gradient, so that every row
    filter of the encoder is used."""
    rng = random.Random(seed)
    picture = Image.new("RGB", (width, height), (240, 240, 240))
    pixels = picture.load()
    for y in range(height):
        for x in range(width):
            if x < width // 3:
                pixels[x, y] = (x * 255 // width, y * 255 // height, seed * 37 % 256)
            elif rng.random() < 0.2:
                pixels[x, y] = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
    return picture


def png_image_data(path):
    """The IDAT data of a PNG file, joined."""
    with open(path, "rb") as png:
        data = png.read()
    at, joined = 8, b""
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            joined += data[at + 8:at + 8 + length]
        at += 12 + length
    return joined


def extracted_images(pdf, folder):
    """The images of each page as poppler's pdfimages decodes them: {page: {type: (object
    number, picture)}}, type "image" or "smask"."""
    prefix = os.path.join(folder, "extracted")
    subprocess.run(["pdfimages", "-png", pdf, prefix], check=True, timeout=120)
    listing = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True,
                             check=True).stdout.splitlines()[2:]
    pages = {}
    for number, line in enumerate(listing):
        fields = line.split()
        with Image.open(f"{prefix}-{number:03d}.png") as picture:
            pages.setdefault(int(fields[0]), {})[fields[2]] = (int(fields[10]), picture.copy())
    return pages


def load(path):
    with Image.open(path) as picture:
        return picture.convert("RGB")


def page_sizes(pdf):
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "1000", pdf], capture_output=True,
                         text=True, check=True).stdout
    return [(int(float(w)), int(float(h)))
            for w, h in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", out)], out


def rendered_page(pdf, page, folder):
    prefix = os.path.join(folder, f"page{page}")
    subprocess.run(["pdftoppm", "-r", str(72 * RENDER_SCALE), "-f", str(page), "-l", str(page),
                    "-singlefile", "-png", pdf, prefix], check=True, timeout=120)
    return load(prefix + ".png")


class PdfExportTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tessora-pdf-")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def make_run(self, name="講義 第3回", count=18):
        """A run folder: PNG pictures, one BMP and one JPEG written by the program's own
        writers, and entries that are no pictures of the run. Returns the folder and its picture
        names in the order the pages must take."""
        folder = os.path.join(self.root, name)
        os.mkdir(folder)
        names = [f"20261216_1015{i:02d}_000.png" for i in range(count)]
        # Two pictures named in one millisecond: "_2" comes before "_10".
        names[-2:] = ["20261216_101559_000_2.png", "20261216_101559_000_10.png"]
        for i, picture_name in enumerate(names):
            noisy_picture(120 + 7 * i, 60 + 3 * i, i).save(os.path.join(folder, picture_name))
        source = os.path.join(self.root, "source.png")
        noisy_picture(101, 77, 99).save(source)
        for code, stamp in ((1, "20261216_101600_000"), (2, "20261216_101601_000")):
            subprocess.run([SAVE_PICTURE, source, folder + "/", str(code), stamp], check=True,
                           capture_output=True, timeout=60)
        names += ["20261216_101600_000.bmp", "20261216_101601_000.jpg"]
        with open(os.path.join(folder, "notes.txt"), "w") as notes:
            notes.write("not a picture")
        os.mkdir(os.path.join(folder, "sub.png"))
        shutil.copy(source, os.path.join(folder, ".hidden.png"))
        return folder, names

    def test_run_becomes_one_pdf(self):
        folder, names = self.make_run()
        self.assertEqual(len(names), 20)
        result = tessora_pdf(folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        pdf = folder + ".pdf"
        self.assertEqual(result.stdout.strip(), pdf)

        sizes, info = page_sizes(pdf)
        self.assertIn("Pages:           20", info)
        self.assertRegex(info, r"Title:\s+講義 第3回\n")
        self.assertEqual(sizes, [load(os.path.join(folder, n)).size for n in names])

        # Pixels: the first page (PNG) and the BMP page exactly; the JPEG's bytes unchanged.
        for page in (1, names.index("20261216_101600_000.bmp") + 1):
            source = load(os.path.join(folder, names[page - 1]))
            expected = source.resize((source.width * RENDER_SCALE, source.height * RENDER_SCALE),
                                     Image.NEAREST)
            rendered = rendered_page(pdf, page, self.root)
            self.assertEqual(rendered.size, expected.size)
            self.assertIsNone(ImageChops.difference(rendered, expected).getbbox(),
                              f"page {page} differs from {names[page - 1]}")
        jpeg_page = names.index("20261216_101601_000.jpg") + 1
        prefix = os.path.join(self.root, "embedded")
        subprocess.run(["pdfimages", "-all", "-f", str(jpeg_page), "-l", str(jpeg_page), pdf,
                        prefix], check=True, timeout=60)
        with open(prefix + "-000.jpg", "rb") as embedded, \
                open(os.path.join(folder, names[-1]), "rb") as original:
            self.assertEqual(embedded.read(), original.read())

        # A second export never replaces the first.
        with open(pdf, "rb") as first:
            first_bytes = first.read()
        again = tessora_pdf(folder)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout.strip(), folder + "_1.pdf")
        with open(pdf, "rb") as first:
            self.assertEqual(first.read(), first_bytes)

    def test_damaged_pictures_are_told_apart_from_cut_ones_in_japanese_only(self):
        def damaged(data):
            # Bytes in the middle of the coded data that read as a marker with a long segment.
            middle = len(data) // 2
            return data[:middle] + b"\xff\xc4\xff\xff" + bytes(60) + data[middle + 64:]

        def claiming_huge_size(png):
            header = png[12:16] + struct.pack(">II", 30000, 30000) + png[24:29]
            return png[:12] + header + struct.pack(">I", zlib.crc32(header)) + png[33:]

        cut = "画像のデータが途中で終わっています。"
        broken = "画像のデータを読み取れません (データが壊れています)。"
        for name, damage, reason in (("a.jpg", damaged, broken),
                                     ("a.png", damaged, broken),
                                     ("a.jpg", lambda data: data[: len(data) * 2 // 3], cut),
                                     ("a.png", claiming_huge_size,
                                      "画像が大きすぎます (30000 × 30000 ピクセル)。")):
            with self.subTest(name=name, reason=reason):
                folder = tempfile.mkdtemp(dir=self.root)
                path = os.path.join(folder, name)
                noisy_picture(240, 160, 7).save(path)
                with open(path, "rb") as whole:
                    data = whole.read()
                with open(path, "wb") as out:
                    out.write(damage(data))
                result = tessora_pdf(folder)
                self.assertEqual(result.returncode, 1)
                # The program's own report, and no library's English lines before it.
                self.assertEqual(result.stderr.splitlines(),
                                 [f"画像 {path} を読み込めません: {reason}", "PDF は作成していません。"])

    def test_every_kind_of_png_comes_back_exactly(self):
        """The program's own PNG goes in as it is; every other kind is decoded and stored as 8-bit
        RGB with its transparency as a soft mask. poppler's decoder gets every pixel back, and
        qpdf finds the document sound."""
        folder = os.path.join(self.root, "kinds")
        os.mkdir(folder)
        base = noisy_picture(97, 41, 5)
        base_path = os.path.join(self.root, "base.png")
        base.save(base_path)
        ramp = base.copy()
        ramp.putalpha(Image.linear_gradient("L").resize(base.size).point(lambda a: max(a, 1)))
        key = (240, 240, 240)  # the background colour of noisy_picture
        kinds = [  # name, how it is made, whether transparent
            ("own", lambda p: subprocess.run([SAVE_PICTURE, base_path, folder + "/", "0", p],
                                             check=True, capture_output=True, timeout=60), False),
            ("other_writer", lambda p: base.save(os.path.join(folder, p + ".png")), False),
            ("palette", lambda p: base.quantize(64).save(os.path.join(folder, p + ".png")), False),
            ("grey", lambda p: base.convert("L").save(os.path.join(folder, p + ".png")), False),
            ("alpha", lambda p: ramp.save(os.path.join(folder, p + ".png")), True),
            ("colour_key", lambda p: base.save(os.path.join(folder, p + ".png"),
                                               transparency=key), True),
            ("16_bits", lambda p: subprocess.run(
                ["convert", base_path, "-depth", "16", "PNG48:" + os.path.join(folder, p + ".png")],
                check=True), False),
            ("interlaced", lambda p: subprocess.run(
                ["convert", base_path, "-interlace", "PNG",
                 "PNG24:" + os.path.join(folder, p + ".png")],
                check=True), False),
        ]
        names = []
        for number, (kind, make, _) in enumerate(kinds):
            names.append(f"{number:02d}_{kind}")
            make(names[-1])
        result = tessora_pdf(folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        pdf = folder + ".pdf"
        check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

        pages = extracted_images(pdf, self.root)
        self.assertEqual(sorted(pages), list(range(1, len(kinds) + 1)))
        for page, ((kind, _, transparent), name) in enumerate(zip(kinds, names), 1):
            with self.subTest(kind):
                path = os.path.join(folder, name + ".png")
                with Image.open(path) as source:
                    expected = load(path) if kind != "16_bits" else base
                    alpha = source.convert("RGBA").getchannel("A")
                self.assertEqual(sorted(pages[page]), ["image", "smask"] if transparent else
                                 ["image"])
                if transparent:
                    mask = pages[page]["smask"][1].convert("L")
                    self.assertIsNone(ImageChops.difference(mask, alpha).getbbox())
                number, picture = pages[page]["image"]
                self.assertIsNone(
                    ImageChops.difference(picture.convert("RGB"), expected).getbbox())
                # The program's own file and the other writer's plain RGB are held as they are.
                raw = subprocess.run(["qpdf", f"--show-object={number}", "--raw-stream-data",
                                      pdf], capture_output=True, check=True).stdout
                passed = kind in ("own", "other_writer")
                self.assertEqual(raw == png_image_data(path), passed)

    def assert_nothing_written(self, folder):
        left = [n for n in os.listdir(folder) if n.endswith(".pdf") or n.startswith(".tessora-")]
        self.assertEqual(left, [])

    def test_failures_leave_no_pdf(self):
        def truncated(path):
            with open(path, "rb") as whole:
                data = whole.read()
            with open(path, "wb") as cut:
                cut.write(data[: len(data) * 2 // 3])

        for what, damage in (("png", lambda f, n: truncated(os.path.join(f, n[3]))),
                             ("jpeg", lambda f, n: truncated(os.path.join(f, n[-1])))):
            with self.subTest(what):
                folder, names = self.make_run(f"run-{what}", count=6)
                damage(folder, names)
                broken = names[3] if what == "png" else names[-1]
                result = tessora_pdf(folder, "--output", os.path.join(self.root, "out.pdf"))
                self.assertEqual(result.returncode, 1)
                self.assertIn(os.path.join(folder, broken), result.stderr)
                self.assertIn("読み込めません", result.stderr)
                self.assert_nothing_written(self.root)

        empty = os.path.join(self.root, "empty")
        os.mkdir(empty)
        open(os.path.join(empty, "notes.txt"), "w").close()
        result = tessora_pdf(empty)
        self.assertEqual(result.returncode, 1)
        self.assertIn(empty, result.stderr)
        self.assertIn("画像", result.stderr)
        self.assert_nothing_written(self.root)

        folder, _ = self.make_run("run-taken", count=3)
        taken = os.path.join(self.root, "taken.pdf")
        with open(taken, "w") as existing:
            existing.write("keep me")
        result = tessora_pdf(folder, "--output", taken)
        self.assertEqual(result.returncode, 1)
        self.assertIn(taken, result.stderr)
        with open(taken) as existing:
            self.assertEqual(existing.read(), "keep me")

        for arguments in ((), (folder, "--output"), (folder, "--frames", "3")):
            with self.subTest(arguments=arguments):
                result = tessora_pdf(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn("--pdf", result.stderr)


if __name__ == "__main__":
    unittest.main()
