"""The real tuner under Valgrind's memcheck, on a real X server and sound server: shown, all four
marks pressed with each mouse button, closed. Nothing of ours may be definitely lost, and no
invalid memory access may pass through our code. What system libraries keep for the life of
the process is listed, with the reason for each, in tests/sanitizers/valgrind.supp."""

import os
import re
import shutil
import tempfile
import time
import unittest

from harness import paths, session
from harness.tuner import MARKS
from reliability_support import built_with_asan

SUPPRESSIONS = os.path.join(paths.SOURCE_DIR, "tests", "sanitizers", "valgrind.supp")


def setUpModule():
    if shutil.which("valgrind") is None:
        raise unittest.SkipTest("not installed: valgrind")
    if os.path.exists(paths.tuner()) and built_with_asan(paths.tuner()):
        raise unittest.SkipTest("the tuner is built with AddressSanitizer, which Valgrind cannot run")
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


def records(log):
    """The loss records and error reports of a memcheck log, each as its lines without the pid."""
    blocks, current = [], []
    for line in log.splitlines():
        text = re.sub(r"^==\d+== ?", "", line)
        if not text.strip():
            if current:
                blocks.append(current)
            current = []
        else:
            current.append(text)
    if current:
        blocks.append(current)
    return blocks


def top_frame_is_ours(block, exe):
    """Whether the innermost frame outside Valgrind's own allocator stubs is in the tuner's
    executable (our code is linked in statically) or in the project's sources."""
    for line in block[1:]:
        if "vgpreload_" in line:
            continue
        return ("(in %s)" % exe) in line or (paths.SOURCE_DIR + "/") in line
    return False


ERRORS = ("Invalid ", "Mismatched ", "Conditional jump", "Use of uninitialised", "Syscall param",
          "Source and destination overlap")


class LeakTest(session.TunerTestCase):
    def test_nothing_of_ours_is_lost_or_misused(self):
        log_path = os.path.join(tempfile.mkdtemp(prefix="vt-memcheck-"), "memcheck.log")
        self.addCleanup(shutil.rmtree, os.path.dirname(log_path), True)
        wrapper = ["valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                   "--errors-for-leak-kinds=definite", "--num-callers=40", "--suppressions=" + SUPPRESSIONS,
                   "--log-file=" + log_path]
        tuner = self.launch(wrapper=wrapper)
        tuner.start()
        # Under Valgrind start-up takes many times longer.
        tuner.wait_window(timeout=120)
        self.assertTrue(tuner.wait_painted(timeout=60), "the window was not painted")
        for button in (1, 2, 3):
            for name in sorted(MARKS):
                tuner.press(name, button=button)
                time.sleep(0.3)
        time.sleep(1.0)
        tuner.close()
        code = tuner.wait_exit(120)
        with open(log_path, errors="replace") as f:
            log = f.read()
        if code != 0 or "definitely lost in loss record" in log:
            shutil.copy(log_path, os.path.join(paths.output_dir(), "memcheck.log"))
        self.assertEqual(code, 0, "the tuner did not close cleanly under memcheck:\n" + log[-4000:])
        self.assertIn("ERROR SUMMARY", log, "memcheck did not finish:\n" + log[-2000:])

        exe = os.path.realpath(paths.tuner())
        # Every definitely lost block that the suppressions do not explain is a fault; so is an
        # invalid access or use of uninitialised memory made by our own code.
        findings = [b for b in records(log)
                    if "definitely lost in loss record" in b[0]
                    or (b[0].startswith(ERRORS) and top_frame_is_ours(b, exe))]
        self.assertEqual(findings, [], "memcheck found faults in our code:\n\n" +
                         "\n\n".join("\n".join(b) for b in findings))
        summary = [l for l in log.splitlines() if "definitely lost:" in l or "ERROR SUMMARY" in l]
        print("\n" + "\n".join(re.sub(r"^==\d+== ", "", l) for l in summary))


if __name__ == "__main__":
    unittest.main()
