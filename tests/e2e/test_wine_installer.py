"""The Windows installer under Wine: a silent install for the current user, the installed tuner
playing A, a newer version over an older one, and a silent uninstall that leaves nothing behind."""

import os
import subprocess
import time
import unittest

from harness import listen, paths, session, wine
from harness.tuner import PITCH

PRODUCT = "Violin Tuner"
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\io.github.lorvanek.ViolinTuner"
FILES = {"violin-tuner.exe", "g.wav", "d1.wav", "a1.wav", "e2.wav", "LICENSE.txt", "README.txt", "uninstall.exe"}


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

    def wine(self, *argv, timeout=120):
        env = dict(os.environ)
        env.update(self.session.env())
        env.update(self.prefix.env())
        result = subprocess.run([wine.WINE, *argv], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        subprocess.run([wine.WINESERVER, "-w"], env=env, timeout=timeout)
        return result

    def install_dir(self):
        return os.path.join(self.user, "AppData", "Local", "Programs", PRODUCT)

    def shortcut(self):
        return os.path.join(self.user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                            PRODUCT + ".lnk")

    def registry(self):
        """The uninstall entry's values, or None when the key is not there."""
        result = self.wine("reg", "query", KEY)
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

        self.assertEqual(self.wine(self.installer, "/S").returncode, 0)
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
            "UninstallString": '"%s\\uninstall.exe"' % windows_dir,
            "QuietUninstallString": '"%s\\uninstall.exe" /S' % windows_dir,
        }
        for name, value in expected.items():
            self.assertEqual(values.get(name), value, name)
        size_kib = int(values["EstimatedSize"], 16)
        self.assertGreater(size_kib, 1000)

        # The installed program plays A from its own folder.
        t = wine.prefix().launch(self, exe=os.path.join(self.install_dir(), "violin-tuner.exe"))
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
        self.assertEqual(self.wine(self.newer_installer(), "/S").returncode, 0)
        self.assertEqual(set(os.listdir(self.install_dir())), FILES)
        self.assertEqual(self.registry().get("DisplayVersion"), "99.0")

        self.wine(os.path.join(self.install_dir(), "uninstall.exe"), "/S")
        # The uninstaller finishes from a copy of itself in the temporary folder.
        deadline = time.monotonic() + 30
        while os.path.exists(self.install_dir()) and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertFalse(os.path.exists(self.install_dir()), "the install folder is left")
        self.assertIsNone(self.registry(), "the uninstall entry is left")
        # Wine's own temporary files come and go in the user's Temp folder.
        left = {f for f in self.user_files() - before if os.sep + "Temp" + os.sep not in os.sep + f}
        self.assertEqual(left, set(), "files left behind")


if __name__ == "__main__":
    unittest.main()
