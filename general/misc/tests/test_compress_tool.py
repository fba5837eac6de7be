"""The compress tool from the outside: its exit codes, messages and file
effects, and agreement with the reference implementation of the ".Z"
format (Debian's ncompress) in both directions.

Environment:
  QOR_COMPRESS    the tool under test
  QOR_WINERUN     the Wine runner and QOR_WINE_STATE its state folder, for
                  the Windows build (empty natively)
  QOR_REFERENCE   the reference program (default /usr/bin/compress)
  QOR_SLOW        "1": only the large-corpus case (about 50 MB)
"""

import os
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ.get("QOR_COMPRESS", "")
WINERUN = os.environ.get("QOR_WINERUN", "")
WINE_STATE = os.environ.get("QOR_WINE_STATE", "")
REFERENCE = os.environ.get("QOR_REFERENCE", "/usr/bin/compress")
SLOW = os.environ.get("QOR_SLOW") == "1"


def ours(args, cwd, stdin=b""):
    cmd = ([WINERUN, WINE_STATE] if WINERUN else []) + [TOOL] + args
    p = subprocess.run(cmd, cwd=cwd, input=stdin, capture_output=True, timeout=300)
    # Windows consoles end text lines with CR LF; the data on standard
    # output is binary and stays as it is.
    return p.returncode, p.stdout, p.stderr.decode("latin-1").replace("\r\n", "\n")


def reference(args, stdin=b""):
    p = subprocess.run([REFERENCE] + args, input=stdin, capture_output=True, timeout=300)
    return p.returncode, p.stdout


# ---- the corpus, made at test time ----

def text_data(rng, size):
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(700)]
    out = []
    n = 0
    while n < size:
        w = rng.choice(words) + (" " if rng.random() < 0.9 else ".\n")
        out.append(w)
        n += len(w)
    return "".join(out).encode()[:size]


def binary_data(rng, size):
    # Records of counters, small numbers and flags, as a binary file holds.
    out = bytearray()
    i = 0
    while len(out) < size:
        out += i.to_bytes(4, "little") + rng.randint(0, 300).to_bytes(2, "big") + bytes([i % 7, 0])
        i += 1
    return bytes(out[:size])


def mixed_data(rng, size):
    # Text, noise and runs in turn, so the ratio drops and the table is
    # cleared now and then.
    out = bytearray()
    text = text_data(rng, 1 << 20)
    while len(out) < size:
        k = rng.randrange(3)
        if k == 0:
            start = rng.randrange(len(text) - 200000)
            out += text[start:start + rng.randint(50000, 200000)]
        elif k == 1:
            out += rng.randbytes(rng.randint(20000, 120000))
        else:
            out += bytes([rng.randrange(256)]) * rng.randint(1000, 40000)
    return bytes(out[:size])


def corpus():
    rng = random.Random(4711)
    return {
        "empty": b"",
        "one": b"Q",
        "text": text_data(rng, 400000),
        "binary": binary_data(rng, 300000),
        "repetitive": b"abcabcabd" * 40000,
        "random": rng.randbytes(100000),
    }


def fills_table(data):
    # Whether the 9-bit table fills (about 256 codes are written).
    return len(data) > 600


# Where the reference is wrong, the test follows the format and names the
# reference's fault instead of comparing with it.
REF_FAULT_WIDTH9 = ("known reference fault: at width 9 the reference's compressor gives out "
                    "code 512 and its expander widens to 10 bits, so its width-9 output "
                    "does not expand, not even with itself")
REF_FAULT_NOBLOCK = ("known reference fault: without block mode the reference's compressor "
                     "starts new strings at 257 while the format (and its own expander) "
                     "starts them at 256, so its output does not expand")


class ReferenceAgreement(unittest.TestCase):
    """Ours and the reference, compressing and expanding each other."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="qorcompress")
        cls.files = corpus()
        for name, data in cls.files.items():
            with open(os.path.join(cls.dir, name), "wb") as f:
                f.write(data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def check_row(self, name, data, width, block):
        flags = ["-c", "-b", str(width)] + ([] if block else ["-C"])
        code, mine, err = ours(flags + [name], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(mine[:3], bytes([0x1F, 0x9D, width | (0x80 if block else 0)]))
        code, back, err = ours(["-d"], self.dir, stdin=mine)
        self.assertEqual(code, 0, err)
        self.assertEqual(back, data, "our own round trip")

        rcode, theirs = reference(["-f", "-c", "-b%d" % width] + ([] if block else ["-C"]),
                                  stdin=data)
        self.assertEqual(rcode, 0)
        fault = None
        if width == 9 and fills_table(data):
            fault = REF_FAULT_WIDTH9
        with self.subTest(check="identical output"):
            if fault or (not block and fills_table(data)):
                self.skipTest(fault or REF_FAULT_NOBLOCK)
            self.assertEqual(mine, theirs)
        with self.subTest(check="the reference expands ours"):
            if fault:
                self.skipTest(fault)
            rcode, back = reference(["-d"], stdin=mine)
            self.assertEqual(rcode, 0)
            self.assertEqual(back, data)
        with self.subTest(check="ours expands the reference's"):
            if fault or (not block and fills_table(data)):
                self.skipTest(fault or REF_FAULT_NOBLOCK)
            code, back, err = ours(["-d"], self.dir, stdin=theirs)
            self.assertEqual(code, 0, err)
            self.assertEqual(back, data)

    def test_corpus(self):
        for name, data in self.files.items():
            for width in (9, 12, 16):
                for block in (True, False):
                    with self.subTest(file=name, width=width, block=block):
                        self.check_row(name, data, width, block)

    def test_over_8_mib(self):
        # Beyond 0x7FFFFF bytes read the ratio is computed another way.
        data = mixed_data(random.Random(99), 9 * 1024 * 1024 + 12345)
        path = os.path.join(self.dir, "mixed")
        with open(path, "wb") as f:
            f.write(data)
        self.check_row("mixed", data, 16, True)

    def test_width_clamped(self):
        for asked, header in (("7", 0x89), ("20", 0x90), ("12", 0x8C)):
            with self.subTest(asked=asked):
                code, out, err = ours(["-c", "-b", asked, "text"], self.dir)
                self.assertEqual(code, 0, err)
                self.assertEqual(out[2], header)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class CommandLine(unittest.TestCase):
    """Exit codes, messages and what happens to the files."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qorcompress")
        self.text = text_data(random.Random(1), 50000)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def z_of(self, data):
        code, out = reference(["-c"], stdin=data)
        self.assertEqual(code, 0)
        return out

    def test_expand_in_place_keeps_times_and_mode(self):
        write(self.path("x.Z"), self.z_of(self.text))
        os.chmod(self.path("x.Z"), 0o640)
        os.utime(self.path("x.Z"), (1500000000, 1600000000))
        code, _, err = ours(["-f", "-d", "x.Z"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertFalse(os.path.exists(self.path("x.Z")))
        self.assertEqual(read(self.path("x")), self.text)
        st = os.stat(self.path("x"))
        self.assertEqual(int(st.st_mtime), 1600000000)
        if not WINERUN:  # Windows keeps only the read-only bit
            self.assertEqual(stat.S_IMODE(st.st_mode), 0o640)

    def test_compress_in_place(self):
        write(self.path("doc"), self.text)
        code, _, err = ours(["doc"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertFalse(os.path.exists(self.path("doc")))
        self.assertEqual(read(self.path("doc.Z")), self.z_of(self.text))

    def test_quoted_name(self):
        write(self.path("doc"), self.text)
        code, _, err = ours(['"doc"'], self.dir)
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.exists(self.path("doc.Z")))

    def test_expand_finds_the_suffix(self):
        write(self.path("y.Z"), self.z_of(self.text))
        code, _, err = ours(["-d", "y"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("y")), self.text)

    def test_statistics(self):
        write(self.path("doc"), self.text)
        code, _, err = ours(["-v", "doc"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertRegex(err, r"^doc:  -- replaced with doc\.Z Compression: \d+\.\d\d%\n$")

    def test_exit_codes(self):
        write(self.path("noise"), random.Random(5).randbytes(20000))
        write(self.path("a.Z"), self.z_of(self.text))
        write(self.path("plain"), self.text)
        write(self.path("bits17.Z"), bytes([0x1F, 0x9D, 0x91, 0x41, 0x00]))
        write(self.path("short.Z"), bytes([0x1F]))
        write(self.path("badmagic.Z"), b"hello world")
        write(self.path("first.Z"), bytes([0x1F, 0x9D, 0x90, 0x00, 0x03, 0x00]))  # first code 256
        good = self.z_of(self.text)
        write(self.path("cut.Z"), good[: len(good) // 2 + 1])
        write(self.path("high.Z"), bytes([0x1F, 0x9D, 0x90, 0x41, 0xFE, 0xFF, 0x00]))
        rows = [
            # args, code, text on standard error (empty: none asked for)
            (["noise"], 2, ""),
            (["a.Z"], 3, "a.Z: already has .Z suffix -- no change\n"),
            (["-d", "plain"], 4, ""),
            (["-d", "-v", "plain"], 4, "plain - no .Z suffix\n"),
            (["missing"], 5, "Unable to open missing\n"),
            (["-d", "missing"], 5, "Unable to open missing.Z\n"),
            (["-d", "bits17.Z"], 9, "bits17.Z: compressed with 17 bits, can only handle 16 bits\n"),
            (["-d", "short.Z"], 8, "short.Z: not in compressed format\n"),
            (["-d", "badmagic.Z"], 8, "badmagic.Z: not in compressed format\n"),
            (["-d", "first.Z"], 14, "Corrupt input from 'first.Z'\n"),
            (["-d", "cut.Z"], 14, "Corrupt input from 'cut.Z'\n"),
            (["-d", "high.Z"], 14, "Corrupt input from 'high.Z'\n"),
            (["-x"], 1, "Unknown flag: 'x'; Usage: "),
            (["-b"], 1, "Missing maxbits value\nUsage: "),
            (["-b", "x", "plain"], 1, "Missing maxbits value\n"),
            (["a" * 1024], 15, "Filename %s too long\n" % ("a" * 1024)),
        ]
        for args, want, text in rows:
            with self.subTest(args=args[:3]):
                before = sorted(os.listdir(self.dir))
                code, _, err = ours(args, self.dir)
                self.assertEqual(code, want, err)
                if text:
                    self.assertIn(text, err)
                # A failure leaves the files as they were.
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_corrupt_detail(self):
        write(self.path("high.Z"), bytes([0x1F, 0x9D, 0x90, 0x41, 0xFE, 0xFF, 0x00]))
        _, _, err = ours(["-d", "high.Z"], self.dir)
        self.assertRegex(err, r"insize:\d+ posbits:\d+ inbuf:([0-9A-F]{2} ){4}[0-9A-F]{2} \(\d\)")

    def test_usage_lists_the_options(self):
        _, _, err = ours(["-q", "-Y"], self.dir)
        self.assertIn("Unknown flag: 'Y'; Usage: ", err)
        self.assertIn(" [-b maxbits] [-cCdfqrsvV] [file ...]\n-b\t\tParameter limits", err)
        self.assertTrue(err.endswith("\t\tor stdout if stdin used as input or -c flag specified\n"))

    def test_version(self):
        code, out, _ = ours(["-V", "-x"], self.dir)
        self.assertEqual(code, 0)
        self.assertIn(b"Copyright", out)

    def test_existing_output_without_terminal(self):
        write(self.path("doc"), self.text)
        write(self.path("doc.Z"), b"old")
        code, _, err = ours(["doc"], self.dir)
        self.assertEqual(code, 10, err)
        self.assertIn("doc.Z already exists;", err)
        self.assertIn("doc.Z not overwritten\n", err)
        self.assertEqual(read(self.path("doc.Z")), b"old")
        code, _, err = ours(["-f", "doc"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("doc.Z")), self.z_of(self.text))

    def test_hard_links(self):
        write(self.path("doc"), self.text)
        os.link(self.path("doc"), self.path("other"))
        code, _, err = ours(["doc"], self.dir)
        self.assertEqual(code, 13, err)
        self.assertIn("doc has 1 other links: unchanged\n", err)
        code, _, err = ours(["-f", "doc"], self.dir)
        self.assertEqual(code, 0, err)

    def test_empty_file(self):
        write(self.path("empty"), b"")
        code, _, err = ours(["empty"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["empty"])
        code, _, err = ours(["-f", "empty"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("empty.Z")), bytes([0x1F, 0x9D, 0x90]))

    def test_empty_compressed_file(self):
        # The reference expands an empty ".Z" file to an empty file with
        # success (a known reference fault); ours says it is not one.
        write(self.path("e.Z"), b"")
        code, _, err = ours(["-d", "e.Z"], self.dir)
        self.assertEqual(code, 8, err)
        self.assertIn("e.Z: not in compressed format\n", err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["e.Z"])

    def test_failed_expansion_keeps_input(self):
        # The reference removes a damaged ".Z" file and leaves an empty
        # output behind (a known reference fault); ours keeps the input and
        # removes its partial output.
        good = self.z_of(self.text)
        bad = bytearray(good)
        bad[len(bad) // 2] ^= 0xFF
        bad[len(bad) // 2 + 1] ^= 0xFF
        write(self.path("d.Z"), bytes(bad) + b"\xff\xff\xff")
        code, _, _ = ours(["-d", "d.Z"], self.dir)
        self.assertNotEqual(code, 0)
        self.assertEqual(sorted(os.listdir(self.dir)), ["d.Z"])
        self.assertEqual(read(self.path("d.Z")), bytes(bad) + b"\xff\xff\xff")

    def test_standard_streams(self):
        code, out, err = ours([], self.dir, stdin=self.text)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, self.z_of(self.text))
        code, back, err = ours(["-d"], self.dir, stdin=out)
        self.assertEqual(code, 0, err)
        self.assertEqual(back, self.text)
        code, _, err = ours(["-d"], self.dir, stdin=b"\x1f\x9d\x90\x41\xfe\xff\x00")
        self.assertEqual(code, 14)
        self.assertIn("Corrupt input from 'sdtin'\n", err)
        code, _, err = ours([], self.dir, stdin=random.Random(3).randbytes(5000))
        self.assertEqual(code, 2, err)

    def test_recursion(self):
        os.makedirs(self.path("tree/sub"))
        write(self.path("tree/a"), self.text)
        write(self.path("tree/sub/b"), self.text[:20000])
        write(self.path("tree/sub/noise"), random.Random(9).randbytes(3000))
        code, _, err = ours(["tree"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.exists(self.path("tree/a")))
        code, _, err = ours(["-r", "tree"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(self.path("tree"))), ["a.Z", "sub"])
        self.assertEqual(sorted(os.listdir(self.path("tree/sub"))), ["b.Z", "noise"])
        code, _, err = ours(["-d", "-r", "tree"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("tree/sub/b")), self.text[:20000])


class LargeCorpus(unittest.TestCase):
    """About 50 MB of mixed data, both ways against the reference."""

    def test_50_mb(self):
        d = tempfile.mkdtemp(prefix="qorcompress")
        try:
            data = mixed_data(random.Random(50), 50 * 1000 * 1000)
            write(os.path.join(d, "big"), data)
            code, mine, err = ours(["-c", "big"], d)
            self.assertEqual(code, 0, err)
            rcode, theirs = reference(["-c"], stdin=data)
            self.assertEqual(rcode, 0)
            self.assertEqual(mine, theirs)
            rcode, back = reference(["-d"], stdin=mine)
            self.assertEqual(back, data)
            write(os.path.join(d, "big.Z"), theirs)
            os.remove(os.path.join(d, "big"))
            code, _, err = ours(["-d", "big.Z"], d)
            self.assertEqual(code, 0, err)
            self.assertEqual(read(os.path.join(d, "big")), data)
        finally:
            shutil.rmtree(d, ignore_errors=True)


def load_tests(loader, tests, pattern):
    suite = unittest.TestSuite()
    classes = [LargeCorpus] if SLOW else [ReferenceAgreement, CommandLine]
    for c in classes:
        suite.addTests(loader.loadTestsFromTestCase(c))
    return suite


if __name__ == "__main__":
    if not TOOL:
        sys.exit("QOR_COMPRESS is not set")
    unittest.main(verbosity=2)
