"""The Windows installer under Wine: a silent install for the current user, the installed tuner
playing A, a newer version over an older one, and a silent uninstall that leaves nothing behind
but what the user put there; one install per user, wherever a second was pointed; a folder of
the user's files that holds names the installer would write over is refused; and the
uninstaller leaves a running tuner and everything of its install as they are.

An installed file that another program holds open stays, and the uninstaller says so and keeps
the entry and itself, so that it can be run again once the file is free.

What Wine cannot show: Windows refuses to delete or replace a running program, Wine does not, so
the refusal to go on while the tuner runs is tested, but not what Windows would do without it;
nor are the boxes that ask the user to close the tuner (the silent runs take their Cancel)."""

import os
import subprocess
import time
import unittest

from harness import listen, paths, session, wine
from harness.tuner import PITCH

PRODUCT = "Violin Tuner"
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\io.github.lorvanek.ViolinTuner"
FILES = {"violin-tuner.exe", "g.wav", "d1.wav", "a1.wav", "e2.wav", "LICENSE.txt", "README.txt", "uninstall.exe"}
# The exit code of an installer or uninstaller that changed nothing.
REFUSED = 2


def setUpModule():
    wine.start_module(session, with_sound=True)


def tearDownModule():
    wine.stop_module(session)


def version():
    with open(os.path.join(wine.build_dir(), "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:STATIC="):
                return line.split("=", 1)[1].strip()
    raise AssertionError("no version in the Windows build's cache")


class InstallerTest(session.TunerTestCase):
    def setUp(self):
        self.session = session._session
        self._problems_at_start = self._problems()
        self.prefix = wine.prefix()
        self.installer = os.path.join(wine.build_dir(), "dist", "violin-tuner-%s-setup.exe" % version())
        self.assertTrue(os.path.exists(self.installer), "the installer is not built: " + self.installer)
        self.users = os.path.join(self.prefix.path, "drive_c", "users")
        self.user = os.path.join(self.users, os.environ.get("USER") or "root")
        # Each test starts with nothing installed.
        self.addCleanup(self.uninstall_everything)

    def unix_path(self, windows_path):
        """Where a path on the prefix's drive C: lies."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        return os.path.join(self.prefix.path, "drive_c", *windows_path[3:].split("\\"))

    def windows_path(self, unix_path):
        """The C: path of a file on the prefix's drive C:, the one way Windows' own programs name
        it (Wine's Z: names it too, but a program that compares paths sees another one)."""
        relative = os.path.relpath(unix_path, os.path.join(self.prefix.path, "drive_c"))
        return "C:\\" + relative.replace(os.sep, "\\")

    def install_dir(self):
        return os.path.join(self.user, "AppData", "Local", "Programs", PRODUCT)

    def shortcut(self):
        return os.path.join(self.user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                            PRODUCT + ".lnk")

    def registry(self):
        """The uninstall entry's values, or None when the key is not there."""
        result = self.prefix.run("reg", "query", KEY, wait=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").replace("\r", "").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2]
        return values

    def user_files(self):
        found = set()
        for directory, _, names in os.walk(self.users):
            found.update(os.path.relpath(os.path.join(directory, n), self.users) for n in names)
        return found

    def installed_copies(self):
        """Every copy of the program anywhere on drive C:."""
        found = []
        for directory, _, names in os.walk(os.path.join(self.prefix.path, "drive_c")):
            found += [os.path.join(directory, n) for n in names if n == "violin-tuner.exe"]
        return found

    def install(self, installer=None, folder=None, wait=True):
        """A silent install, into the Windows folder given or the default one; its exit code."""
        argv = [installer or self.installer, "/S"] + (["/D=" + folder] if folder else [])
        return self.prefix.run(*argv, wait=wait).returncode

    def uninstall(self, folder, in_place=False):
        """A silent uninstall of the install in the Unix folder given. In place, the uninstaller
        runs from the folder itself and its exit code is returned; otherwise it starts its copy
        in the temporary folder and exits at once, as Windows runs it, and this returns once the
        copy has ended."""
        uninstaller = self.windows_path(os.path.join(folder, "uninstall.exe"))
        if in_place:
            return self.prefix.run(uninstaller, "/S", "_?=" + self.windows_path(folder), wait=False).returncode
        self.prefix.run(uninstaller, "/S", wait=False)

        def copy_running():
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        if b"~nsu" in f.read():
                            return True
                except OSError:
                    pass
            return False
        deadline = time.monotonic() + 60
        while copy_running() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertFalse(copy_running(), "the uninstaller's copy still runs after 60 s")
        return None

    def uninstall_everything(self):
        values = self.registry()
        if values and values.get("InstallLocation"):
            folder = self.unix_path(values["InstallLocation"])
            if os.path.exists(os.path.join(folder, "uninstall.exe")):
                self.uninstall(folder)

    def newer_installer(self):
        """The same program packed as the next version, to install over this one."""
        stage = os.path.join(wine.build_dir(), "package", "violin-tuner-" + version())
        target = os.path.join(self.temp_dir(), "violin-tuner-newer-setup.exe")
        script = os.path.join(paths.SOURCE_DIR, "packaging", "windows", "violin-tuner.nsi")
        subprocess.run(["makensis", "-V1", "-DVERSION=99.0", "-DSOURCE=" + stage, "-DOUTFILE=" + target, script],
                       check=True, stdout=subprocess.DEVNULL)
        return target

    def test_silent_install_plays_and_uninstalls_without_a_trace(self):
        before = self.user_files()
        self.assertIsNone(self.registry(), "an uninstall entry before installing")

        self.assertEqual(self.install(), 0)
        self.assertEqual(set(os.listdir(self.install_dir())), FILES)
        self.assertTrue(os.path.exists(self.shortcut()), "no Start-menu shortcut")
        values = self.registry()
        self.assertIsNotNone(values, "no uninstall entry")
        windows_dir = r"C:\users\%s\AppData\Local\Programs\%s" % (os.path.basename(self.user), PRODUCT)
        expected = {
            "DisplayName": PRODUCT,
            "DisplayVersion": version(),
            "Publisher": "The Violin Tuner developers",
            "DisplayIcon": windows_dir + r"\violin-tuner.exe,0",
            "InstallLocation": windows_dir,
            "UninstallString": '"%s\\uninstall.exe"' % windows_dir,
            "QuietUninstallString": '"%s\\uninstall.exe" /S' % windows_dir,
        }
        for name, value in expected.items():
            self.assertEqual(values.get(name), value, name)
        size_kib = int(values["EstimatedSize"], 16)
        self.assertGreater(size_kib, 1000)

        # The installed program plays A from its own folder.
        t = self.prefix.launch(self, exe=self.windows_path(os.path.join(self.install_dir(), "violin-tuner.exe")))
        t.start()
        t.wait_window(60)
        self.assertTrue(t.wait_painted())
        rec = self.record()
        t.press("A")
        time.sleep(2.0)
        t.close()
        self.assertEqual(t.wait_exit(30), 0, t.log())
        cap = rec.stop()
        tones = listen.heard(cap)
        where = " (recording kept in %s)" % self.keep_capture(cap, "wine-installed-a")
        self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones) + where)
        self.assertAlmostEqual(tones[0].freq, PITCH["A"], delta=listen.tolerance(), msg=str(tones[0]) + where)

        # A newer version replaces it in place.
        self.assertEqual(self.install(self.newer_installer()), 0)
        self.assertEqual(set(os.listdir(self.install_dir())), FILES)
        self.assertEqual(self.registry().get("DisplayVersion"), "99.0")

        # The user's settings, where the tuner keeps them, are the user's: they stay.
        settings = os.path.join(self.user, "AppData", "Roaming", PRODUCT, "settings.ini")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write("[Tones]\nA4=442\n")

        self.uninstall(self.install_dir())
        self.assertFalse(os.path.exists(self.install_dir()), "the install folder is left")
        self.assertIsNone(self.registry(), "the uninstall entry is left")
        with open(settings) as f:
            self.assertEqual(f.read(), "[Tones]\nA4=442\n", "the settings were changed")
        # Wine's own temporary files come and go in the user's Temp folder.
        left = {f for f in self.user_files() - before if os.sep + "Temp" + os.sep not in os.sep + f}
        self.assertEqual(left, {os.path.relpath(settings, self.users)}, "files left behind")

    def test_a_second_install_goes_over_the_first_in_its_folder(self):
        self.assertEqual(self.install(folder=r"C:\TunerOne"), 0)
        self.assertEqual(self.install(self.newer_installer(), folder=r"C:\TunerTwo"), 0)
        one = self.unix_path(r"C:\TunerOne")
        self.assertEqual(set(os.listdir(one)), FILES)
        self.assertFalse(os.path.exists(self.unix_path(r"C:\TunerTwo")), "the second install made a folder of its own")
        values = self.registry()
        self.assertEqual((values.get("InstallLocation"), values.get("DisplayVersion")), (r"C:\TunerOne", "99.0"))

        # Its uninstaller, as the installed apps run it, leaves no copy of the program anywhere.
        self.uninstall(one)
        self.assertIsNone(self.registry(), "the uninstall entry is left")
        self.assertEqual(self.installed_copies(), [], "a copy of the program is left without an uninstaller")

    def test_a_folder_of_the_users_files(self):
        # (what the folder holds before, whether the installer takes it)
        cases = [
            ({"notes.txt": "mine", os.path.join("Photos", "bridge.jpg"): "a photo"}, True),
            ({"notes.txt": "mine", "README.txt": "my own read-me", "a1.wav": "my own recording"}, False),
        ]
        for number, (owned, taken) in enumerate(cases):
            with self.subTest(holds=sorted(owned)):
                folder = r"C:\Music%d" % number
                unix = self.unix_path(folder)
                for name, text in owned.items():
                    os.makedirs(os.path.dirname(os.path.join(unix, name)), exist_ok=True)
                    with open(os.path.join(unix, name), "w") as f:
                        f.write(text)

                code = self.install(folder=folder)
                if taken:
                    self.assertEqual(code, 0)
                    self.assertTrue(FILES <= set(os.listdir(unix)))
                    self.uninstall(unix)
                    self.assertIsNone(self.registry(), "the uninstall entry is left")
                else:
                    self.assertEqual(code, REFUSED, "the installer took a folder whose files it would write over")
                    self.assertIsNone(self.registry(), "an uninstall entry of a refused install")
                    self.assertFalse(os.path.exists(self.shortcut()), "a shortcut of a refused install")
                # Everything of the user's, as it was, and nothing else.
                found = {os.path.relpath(os.path.join(d, n), unix) for d, _, names in os.walk(unix) for n in names}
                self.assertEqual(found, set(owned))
                for name, text in owned.items():
                    with open(os.path.join(unix, name)) as f:
                        self.assertEqual(f.read(), text, name)

    def test_uninstalling_while_the_tuner_runs_changes_nothing(self):
        # A folder without spaces: Wine quotes an argument that has them, and the uninstaller
        # reads only an unquoted _?=.
        folder = self.unix_path(r"C:\Tuner")
        self.assertEqual(self.install(folder=r"C:\Tuner"), 0)
        t = self.prefix.launch(self, exe=r"C:\Tuner\violin-tuner.exe")
        t.start()
        t.wait_window(60)
        shortcut_before = os.path.exists(self.shortcut())

        def unchanged(what):
            self.assertEqual(set(os.listdir(folder)), FILES, what)
            self.assertEqual(self.registry().get("DisplayVersion"), version(), what)
            self.assertEqual(os.path.exists(self.shortcut()), shortcut_before, what)

        self.assertEqual(self.uninstall(folder, in_place=True), REFUSED)
        unchanged("after the uninstaller run in place")
        self.uninstall(folder)
        unchanged("after the uninstaller run from its copy")
        self.assertEqual(self.install(self.newer_installer(), wait=False), REFUSED)
        unchanged("after a newer installer")

        # Once the tuner is closed the uninstaller goes ahead.
        t.close()
        self.assertEqual(t.wait_exit(30), 0, t.log())
        self.uninstall(folder)
        self.assertFalse(os.path.exists(folder), "the install folder is left")
        self.assertIsNone(self.registry(), "the uninstall entry is left")

    def test_a_file_it_cannot_remove_keeps_the_install_uninstallable(self):
        folder = self.unix_path(r"C:\Tuner")
        self.assertEqual(self.install(folder=r"C:\Tuner"), 0)
        helper = os.path.join(wine.build_dir(), "bin", "hold-file.exe")
        self.assertTrue(os.path.exists(helper), "the helper is not built: " + helper)
        holder = subprocess.Popen([wine.WINE, helper, r"C:\Tuner\a1.wav"], env=self.prefix.full_env(),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            self.assertEqual(self.uninstall(folder, in_place=True), REFUSED, "success reported with a file left")
            self.assertTrue({"a1.wav", "uninstall.exe"} <= set(os.listdir(folder)))
            self.assertIsNotNone(self.registry(), "the entry went with a file left")
        finally:
            holder.stdin.close()
            holder.wait(30)
            holder.stdout.close()
        # Once the file is free, the entry's uninstaller finishes the job.
        self.uninstall(folder)
        self.assertFalse(os.path.exists(folder), "the install folder is left")
        self.assertIsNone(self.registry(), "the uninstall entry is left")


if __name__ == "__main__":
    unittest.main()
