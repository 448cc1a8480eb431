"""The Debian package as a user meets it: built by CPack, checked by lintian and the desktop's own
validators, unpacked into a throw-away root that the user may not write, and run end to end by an
unprivileged user whose working folder is the home folder."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

from harness import Tessora, as_runner, give_to_runner, run, wait_for
from test_session_end import confirm_bmp_format

BUILD = os.environ.get("TESSORA_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
APP_ID = "example.tessora.Tessora"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def project_version():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache.read(), re.M).group(1)


def make_readable_by_all(path):
    while path not in ("/", ""):
        os.chmod(path, os.stat(path).st_mode | 0o755)
        path = os.path.dirname(path)
        if path == tempfile.gettempdir():
            break


class InstalledTessora(Tessora):
    """The installed program, started by a user from the read-only root, in that user's home."""

    def __init__(self, program, home, env, as_user=True, command=None):
        self.dir = tempfile.mkdtemp(prefix="tessora-installed-run-")
        self.bin = program
        self.cwd = home
        self.env = env
        self.as_user = as_user
        self.command = command or [program]
        self.proc = None

    def launch_command(self):
        return as_runner(self.command) if self.as_user else self.command

    def read_settings_at(self, path):
        self.ini = path
        return self.read_settings()["Capture"]

    def output(self):
        with open(os.path.join(self.dir, "log.txt")) as f:
            return f.read()


class InstalledPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tessora-package-")
        make_readable_by_all(cls.work)
        packed = subprocess.run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                                 "-B", os.path.join(cls.work, "out")], capture_output=True, text=True)
        assert packed.returncode == 0, packed.stdout + packed.stderr
        cls.deb = os.path.join(cls.work, "out", f"tessora_{project_version()}_amd64.deb")
        assert os.path.isfile(cls.deb), os.listdir(os.path.join(cls.work, "out"))
        cls.root = os.path.join(cls.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        # The install folder is the system's: nobody who runs the program may write there.
        run("chmod", "-R", "a-w", cls.root)

    @classmethod
    def tearDownClass(cls):
        run("chmod", "-R", "u+w", cls.work)
        shutil.rmtree(cls.work, ignore_errors=True)

    def installed(self, *parts):
        return os.path.join(self.root, "usr", *parts)

    def test_lintian_finds_no_error_nor_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", self.deb],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ")

    def test_the_package_names_its_dependencies(self):
        fields = run("dpkg-deb", "-f", self.deb, "Package", "Version", "Architecture", "Depends", "Suggests").stdout
        self.assertIn(f"Version: {project_version()}", fields)
        self.assertIn("Architecture: amd64", fields)
        depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
        # Computed from the program's libraries, and the run-time needs that are no libraries.
        for package in ("libqt6widgets6", "libqt6svg6", "libturbojpeg0", "libxcb-shm0",
                        "qt6-qpa-plugins", "fonts-noto-cjk", "xdg-utils"):
            self.assertRegex(depends, rf"(^|, ){re.escape(package)}\b", package)
        # What Wayland sessions need to read the screen, which the package does not insist on.
        self.assertRegex(fields, r"(?m)^Suggests: (.*, )?xdg-desktop-portal\b")

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        desktop = self.installed("share", "applications", f"{APP_ID}.desktop")
        metainfo = self.installed("share", "metainfo", f"{APP_ID}.metainfo.xml")
        result = run("desktop-file-validate", desktop, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Hints may remain: two main categories (Graphics and Utility) are asked for on purpose.
        self.assertNotRegex(result.stdout + result.stderr, r"(error|warning):")
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(desktop) as f:
            entry = f.read()
        self.assertIn(f"Icon={APP_ID}\n", entry)
        self.assertIn("Exec=tessora\n", entry)
        self.assertTrue(os.access(self.installed("bin", "tessora"), os.X_OK))

    def test_icons_in_every_size_of_the_theme(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = self.installed("share", "icons", "hicolor", f"{size}x{size}", "apps", f"{APP_ID}.png")
                with Image.open(path) as icon:
                    icon.load()
                    self.assertEqual(icon.size, (size, size))
                    # Drawn, not blank: the corners are clear and the middle is not.
                    self.assertEqual(icon.convert("RGBA").getpixel((0, 0))[3], 0)
                    self.assertGreater(icon.convert("RGBA").getpixel((size // 2, size // 2))[3], 0)
        self.assertTrue(os.path.isfile(self.installed("share", "icons", "hicolor", "scalable", "apps", f"{APP_ID}.svg")))

    def test_the_installed_front_end_finds_its_library_only_where_it_was_installed(self):
        program = self.installed("bin", "tessora")
        dynamic = run("readelf", "-d", program).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)
        self.assertFalse([name for name in needed if not name.startswith(("libc.", "libm.", "libstdc++.", "libgcc_s.", "libdl."))],
                         needed)
        # Relative to the executable only: no folder of the build machine, no empty entry (which
        # the loader takes for the current folder).
        runpath = re.search(r"\((?:RUNPATH|RPATH)\)\s+Library r\w*path: \[(.*)\]", dynamic).group(1).split(":")
        self.assertTrue(all(entry.startswith("$ORIGIN") for entry in runpath), runpath)
        # Never beside itself: a copy in a folder others can write to would load their library.
        self.assertNotIn("$ORIGIN", runpath)
        places = [os.path.join(entry.replace("$ORIGIN", os.path.dirname(program)), "libtessora-app.so")
                  for entry in runpath]
        self.assertTrue(any(os.path.isfile(place) for place in places), places)
        # A copy carried without its library says what is missing and ends, in every start.
        top = tempfile.mkdtemp(prefix="tessora-lonely-")
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        lonely = os.path.join(top, "bin")
        os.mkdir(lonely)
        shutil.copy2(program, lonely)
        for args in ((), ("--version",), ("--pdf", lonely)):
            with self.subTest(args=args):
                done = subprocess.run([os.path.join(lonely, "tessora"), *args], capture_output=True, text=True,
                                      timeout=60, cwd=lonely)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("libtessora-app.so", done.stderr)
                self.assertIn("読み込めません", done.stderr)
                self.assertEqual(done.stdout, "")
        # The commands for the running program need no library: they still work.
        runtime = tempfile.mkdtemp(dir=lonely)
        missing = subprocess.run([os.path.join(lonely, "tessora"), "--capture"], capture_output=True, text=True,
                                 timeout=60, env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        self.assertEqual(missing.returncode, 3, missing.stderr)

    def test_a_user_keeps_settings_in_the_config_folder_and_pictures_in_the_pictures_folder(self):
        home = tempfile.mkdtemp(prefix="tessora-home-")
        try:
            self._run_twice_as_a_user(home)
        finally:
            shutil.rmtree(home, ignore_errors=True)

    def test_root_running_it_from_a_system_folder_writes_nothing_there(self):
        if os.geteuid() != 0:
            self.skipTest("only root may write a system folder")
        work = tempfile.mkdtemp(prefix="tessora-root-run-")
        try:
            self._run_as_root_from_usr_local_bin(work)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def _run_as_root_from_usr_local_bin(self, work):
        # A folder of our own shows as /usr/local/bin to the program alone (a mount namespace of
        # its own), writable by root as the real one is: whatever it writes there stays visible.
        bindir = os.path.join(work, "bin")
        home = os.path.join(work, "home")
        runtime = os.path.join(home, "runtime")
        os.makedirs(bindir)
        os.makedirs(runtime, mode=0o700)
        shutil.copy2(self.installed("bin", "tessora"), bindir)
        # The program's library where an install into /usr/local puts it, under the same prefix.
        libdir = os.path.join(work, "lib")
        os.makedirs(libdir)
        for name in os.listdir(self.installed("lib")):
            shutil.copytree(self.installed("lib", name), os.path.join(libdir, name))
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime)
        env.pop("XDG_CONFIG_HOME", None)
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0/bin" /usr/local/bin && mount --bind "$0/lib" /usr/local/lib && '
                   'exec /usr/local/bin/tessora', work]
        with InstalledTessora(os.path.join(bindir, "tessora"), home, env, as_user=False,
                              command=command) as app:
            confirm_bmp_format(app)
            self.assertEqual(app.exit(), 0, app.output())
            self.assertEqual(os.listdir(bindir), ["tessora"])
            values = app.read_settings_at(os.path.join(home, ".config", "tessora", "tessora.ini"))
            self.assertEqual(values["SaveImgFormat"], "1")
        self.assertTrue(os.path.isdir(os.path.join(home, "Pictures", "Tessora", "SingleImg")))
        self.assertEqual(sorted(os.listdir(home)), [".config", "Pictures", "runtime"])

    def _run_twice_as_a_user(self, home):
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        for path in (home, runtime):
            os.chmod(path, 0o700 if path == runtime else 0o755)
            give_to_runner(path)
        config = os.path.join(home, "config")
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config)
        ini = os.path.join(config, "tessora", "tessora.ini")
        pictures = os.path.join(home, "Pictures", "Tessora")
        program = self.installed("bin", "tessora")

        # First run: defaults under the pictures folder, a setting changed and kept.
        with InstalledTessora(program, home, env) as app:
            for name in ("SingleImg", "SeriesImg", "ClipBrdImg"):
                self.assertTrue(os.path.isdir(os.path.join(pictures, name)), name)
            self.assertEqual(sorted(os.listdir(home)), ["Pictures", "config", "runtime"])
            wm_class = run("xprop", "-id", str(app.frame), "WM_CLASS").stdout
            with open(self.installed("share", "applications", f"{APP_ID}.desktop")) as f:
                startup_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
            self.assertRegex(wm_class, rf'"{re.escape(startup_class)}"\s*$')
            confirm_bmp_format(app)
            self.assertEqual(app.exit(), 0, app.output())
            self.assertNotIn("に書き込めません", app.output())
            values = app.read_settings_at(ini)
            self.assertEqual(values["SaveImgFormat"], "1")
            self.assertEqual(values["SaveDir_SnglCapture"], os.path.join(pictures, "SingleImg") + "/")

        # Second run: the kept setting is read back and a capture lands in the pictures folder.
        with InstalledTessora(program, home, env) as app:
            app.click_button(1)
            saved = wait_for(lambda: glob.glob(os.path.join(pictures, "SingleImg", "*", "*.bmp")),
                             what="a single capture in the pictures folder")
            self.assertEqual(len(saved), 1)
            with Image.open(saved[0]) as picture:
                picture.load()
            self.assertEqual(app.exit(), 0, app.output())
        self.assertEqual(sorted(os.listdir(home)), ["Pictures", "config", "runtime"])
        self.assertEqual(sorted(os.listdir(config)), ["tessora"])

if __name__ == "__main__":
    unittest.main()
