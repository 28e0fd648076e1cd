"""Installing with CMake: the program's files where Debian keeps them, and a desktop entry and
software-centre description that the desktop's own validators accept."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import installed


class InstallLayoutTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        build = os.environ.get("VT_BUILD_DIR")
        if not build:
            raise unittest.SkipTest("VT_BUILD_DIR is not set: run through ctest")
        cls.prefix = tempfile.mkdtemp(prefix="vt-install-")
        subprocess.run([os.environ.get("VT_CMAKE", "cmake"), "--install", build, "--prefix", cls.prefix],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def test_files_are_where_the_system_looks_for_them(self):
        self.assertEqual(installed.layout_problems(self.prefix), [])

    def test_nothing_else_is_installed(self):
        found = []
        for root, _dirs, files in os.walk(self.prefix):
            found += [os.path.relpath(os.path.join(root, f), self.prefix) for f in files]
        self.assertEqual(sorted(found), installed.expected_files())

    def test_desktop_validators_accept_the_installed_files(self):
        for tool, arguments, entry in installed.validators():
            with self.subTest(tool=tool):
                passed, output = installed.validate(tool, arguments, os.path.join(self.prefix, entry))
                if passed is None:
                    self.skipTest(output)
                self.assertTrue(passed, output)


if __name__ == "__main__":
    unittest.main()
