"""A broken A tone file: pressing A is silent, and the window keeps answering and playing the others."""

import os
import random
import struct
import time
import unittest

from harness import listen, paths, session
from harness.tuner import WINDOW_COLOUR, install_copy, wait_for

REACTION = 1.0


def _fifo(path):
    os.mkfifo(path)


def _directory(path):
    os.mkdir(path)


def _dev_zero(path):
    os.symlink("/dev/zero", path)


def _dangling(path):
    os.symlink(path + ".nowhere", path)


def _loop(path):
    os.symlink(os.path.basename(path) + ".other", path)
    os.symlink(os.path.basename(path), path + ".other")


def _empty(path):
    open(path, "wb").close()


def _good_tone(size):
    """The start of the real A tone, whose canonical header is 44 bytes long."""
    with open(os.path.join(paths.bin_dir(), "a1.wav"), "rb") as f:
        return bytearray(f.read(size))


def _truncated_header(path):
    with open(path, "wb") as f:
        f.write(_good_tone(30))


def _lying_sizes(path):
    # The header promises far more data than there is, in both the RIFF and the data chunk,
    # and the fmt chunk claims to run past the end of the file.
    tone = _good_tone(44 + 4000)
    struct.pack_into("<I", tone, 4, 0xFFFFFFF0)
    struct.pack_into("<I", tone, 16, 0x10000)
    struct.pack_into("<I", tone, 40, 0x7FFFFFF0)
    with open(path, "wb") as f:
        f.write(tone)


def _random_bytes(path):
    rng = random.Random(1234)
    with open(path, "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(96000)))


def _sparse_gigabyte(path):
    with open(path, "wb") as f:
        f.truncate(1 << 30)


CASES = [
    ("FIFO", _fifo),
    ("directory", _directory),
    ("symlink to /dev/zero", _dev_zero),
    ("dangling symlink", _dangling),
    ("symlink loop", _loop),
    ("empty file", _empty),
    ("truncated WAV header", _truncated_header),
    ("chunk sizes that lie", _lying_sizes),
    ("random bytes", _random_bytes),
    ("1 GiB sparse file", _sparse_gigabyte),
]


def setUpModule():
    session.start_module(with_sound=True)


def tearDownModule():
    session.stop_module()


class BrokenToneFileTest(session.TunerTestCase):
    def test_broken_a_file(self):
        for label, make in CASES:
            with self.subTest(a1_wav=label):
                directory = self.temp_dir()
                exe = install_copy(directory, tones=("g.wav", "d1.wav", "e2.wav"))
                make(os.path.join(directory, "a1.wav"))
                t = self.show(exe)
                rec = self.record()
                t.press("A")
                time.sleep(1.0)
                d_at = rec.mark()
                t.press("D")
                time.sleep(1.5)
                cap = rec.stop()
                tones = listen.heard(cap)
                where = " (recording kept in %s)" % self.keep_capture(cap, "broken-" + label.replace(" ", "-").replace("/", ""))
                self.assertTrue(t.alive(), "the program ended (code %s):\n%s" % (t.proc.poll(), t.log()))
                self.assertEqual(listen.notes(tones), ["D"], listen.describe(tones) + where)
                self.assertLessEqual(tones[0].start, d_at + REACTION, "D came late: " + listen.describe(tones) + where)
                self.assertEqual(len(t.windows()), 1, "another window appeared")

                # The window still answers: it can be read, and repaints when enlarged.
                t.grab(0, 0, 50, 50)
                self.session.x.resize(t.window, 800, 400)
                repainted = wait_for(lambda: t.client_size() == (800, 400)
                                     and t.grab(790, 390, 10, 10).pixel(9, 9) == WINDOW_COLOUR, 5)
                self.assertTrue(repainted, "no repaint after resize")

            with self.subTest(a1_wav=label, step="close"):
                t.close()
                code = t.wait_exit(10)
                self.assertEqual(code, 0, "exit code %s after close (None: still running):\n%s" % (code, t.log()))
            # Whatever failed above, no tone of this case may reach the next one's recording.
            t.stop()
            time.sleep(0.5)


if __name__ == "__main__":
    unittest.main()
