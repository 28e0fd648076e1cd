"""The Debian package: built from a clean clone, installed with apt, started from PATH, and gone
without a trace after a purge.

This installs and removes a system package, so it runs only when asked to (VT_PACKAGE_TEST=1, as
CI does on its throwaway machine), as root, and never where violin-tuner is already installed.
"""

import glob
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

from harness import installed, listen, paths, servers, session, tuner

PACKAGE = "violin-tuner"
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def _is_installed():
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return done.returncode == 0 and "ok installed" in done.stdout


def _skip_reason():
    if os.environ.get("VT_PACKAGE_TEST") != "1":
        return "installs and purges the system package %s; set VT_PACKAGE_TEST=1 to run it" % PACKAGE
    if os.geteuid() != 0:
        return "installing a package needs root"
    missing = servers.missing_tools("dpkg-buildpackage", "dpkg-checkbuilddeps", "apt-get", "git")
    if missing:
        return "not installed: " + ", ".join(missing)
    if not os.path.exists(os.path.join(paths.SOURCE_DIR, ".git")):
        return "the source tree is not a git checkout, so it cannot be cloned clean"
    if _is_installed():
        return "%s is already installed here; this test would remove it" % PACKAGE
    return None


def _run(args, log, **kwargs):
    """Runs a command with its output appended to log; returns the exit code."""
    with open(log, "ab") as out:
        out.write(("$ %s\n" % " ".join(args)).encode())
        out.flush()
        return subprocess.run(args, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, **kwargs).returncode


def _tail(log, lines=60):
    with open(log, errors="replace") as f:
        return "".join(f.readlines()[-lines:])


def _contents(deb):
    """The paths the package holds, as absolute paths, directories included."""
    out = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(out)) as tar:
        return sorted({os.path.normpath("/" + m.name) for m in tar.getmembers()} - {"/"})


def _owned_by_another_package(path):
    # Directories such as /usr/share/metainfo may also belong to what apt brought in beside the tuner.
    return subprocess.run(["dpkg-query", "-S", path], capture_output=True).returncode == 0


def setUpModule():
    reason = _skip_reason()
    if reason:
        raise unittest.SkipTest(reason)
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="vt-package-")
        cls.log = os.path.join(paths.output_dir(), "package-build.log")
        if os.path.exists(cls.log):
            os.unlink(cls.log)
        tree = os.path.join(cls.work, PACKAGE)
        started = time.monotonic()
        # A clean clone, so that the build sees only what is committed, as a fresh checkout would.
        if _run(["git", "clone", "-q", paths.SOURCE_DIR, tree], cls.log) != 0:
            raise AssertionError("git clone failed:\n" + _tail(cls.log))
        if _run(["dpkg-checkbuilddeps"], cls.log, cwd=tree) != 0:
            raise AssertionError("build dependencies in debian/control are not installed:\n" + _tail(cls.log))
        env = dict(os.environ, DEB_BUILD_OPTIONS="parallel=%d" % min(4, os.cpu_count() or 1))
        if _run(["dpkg-buildpackage", "-b", "-us", "-uc"], cls.log, cwd=tree, env=env) != 0:
            raise AssertionError("dpkg-buildpackage failed (log in %s):\n%s" % (cls.log, _tail(cls.log)))
        sys.stderr.write("package built in %.0f s (log in %s)\n" % (time.monotonic() - started, cls.log))
        debs = glob.glob(os.path.join(cls.work, PACKAGE + "_*.deb"))
        changes = glob.glob(os.path.join(cls.work, PACKAGE + "_*.changes"))
        if len(debs) != 1 or len(changes) != 1:
            raise AssertionError("expected one .deb and one .changes, found: %s" % os.listdir(cls.work))
        cls.deb, cls.changes = debs[0], changes[0]

    @classmethod
    def tearDownClass(cls):
        if _is_installed():
            subprocess.run(["apt-get", "purge", "-y", "-qq", PACKAGE], env=APT_ENV, capture_output=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_dependencies(self):
        depends = subprocess.run(["dpkg-deb", "-f", self.deb, "Depends"], capture_output=True, text=True,
                                 check=True).stdout
        names = {alt.strip().split(" ")[0] for part in depends.split(",") for alt in part.split("|")}
        # The window and sound come from SDL; the error box loads its font libraries by name, so
        # nothing but this line brings them in, and it needs a font that shows Chinese text.
        for needed in ("libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libfontconfig1", "fonts-noto-cjk"):
            self.assertIn(needed, names, depends)
        for server in ("pulseaudio", "pipewire", "pipewire-pulse"):
            self.assertNotIn(server, names, "a sound server must not be required: " + depends)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_no_error_or_warning(self):
        done = subprocess.run(["lintian", "--fail-on", "error,warning", "--info", self.changes],
                              capture_output=True, text=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_install_play_close_purge(self):
        contents = _contents(self.deb)
        there_before = {p for p in contents if os.path.lexists(p)}
        log = os.path.join(self.work, "apt.log")
        self.assertEqual(_run(["apt-get", "install", "-y", "-q", self.deb], log, env=APT_ENV), 0, _tail(log))

        self.assertEqual(installed.layout_problems("/usr"), [])
        for tool, arguments, entry in installed.validators():
            with self.subTest(validator=tool):
                passed, output = installed.validate(tool, arguments, os.path.join("/usr", entry))
                if passed is not None:
                    self.assertTrue(passed, output)

        # Started by name from PATH, in a directory of its own, as a desktop launches it.
        self.assertEqual(shutil.which(PACKAGE), "/usr/bin/" + PACKAGE)
        t = tuner.Tuner(session._session, exe=PACKAGE, cwd=tempfile.gettempdir())
        self.addCleanup(t.stop)
        t.start_and_show()
        rec = session._session.recorder().start()
        self.addCleanup(rec.__exit__)
        pressed = rec.mark()
        t.press("A")
        time.sleep(2.0)
        cap = rec.stop()
        tones = listen.heard(cap)
        self.assertEqual(listen.notes(tones), ["A"], listen.describe(tones))
        self.assertAlmostEqual(tones[0].freq, tuner.PITCH["A"], delta=listen.tolerance(), msg=repr(tones[0]))
        self.assertLess(tones[0].start - pressed, 1.0, repr(tones[0]))
        t.close()
        self.assertEqual(t.wait_exit(10), 0, t.log())
        self.assertEqual(t.shortfalls(), [], t.log())

        self.assertEqual(_run(["apt-get", "purge", "-y", "-q", PACKAGE], log, env=APT_ENV), 0, _tail(log))
        self.assertFalse(_is_installed())
        left = [p for p in contents if p not in there_before and os.path.lexists(p)
                and not (os.path.isdir(p) and not os.path.islink(p) and _owned_by_another_package(p))]
        self.assertEqual(left, [], "left behind after the purge")
        self.assertIsNone(shutil.which(PACKAGE))


if __name__ == "__main__":
    unittest.main()
