"""The qpack tool from the outside: round trips of trees, the listing, the
command-line errors and exit codes, hand-made archives (version 1, links,
damage) and the refusal of names that point outside the output directory.

Environment:
  QOR_QPACK       the tool under test
  QOR_WINERUN     the Wine runner and QOR_WINE_STATE its state folder, for
                  the Windows build (empty natively)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ.get("QOR_QPACK", "")
WINERUN = os.environ.get("QOR_WINERUN", "")
WINE_STATE = os.environ.get("QOR_WINE_STATE", "")
# Exit codes -1 and -2 as a Linux parent sees them (Wine passes on the low
# eight bits of the Windows exit code).
MINUS_1 = 255


def qpack(args, cwd):
    cmd = ([WINERUN, WINE_STATE] if WINERUN else []) + [TOOL] + args
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, timeout=120)
    code = p.returncode & 0xFF
    # Windows consoles end lines with CR LF.
    out = p.stdout.decode("latin-1").replace("\r\n", "\n")
    err = p.stderr.decode("latin-1").replace("\r\n", "\n")
    return code, out, err


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree_of(root):
    """Every directory and file below ROOT with the file contents."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        for d in dirnames:
            out[os.path.normpath(os.path.join(rel, d))] = None
        for f in filenames:
            out[os.path.normpath(os.path.join(rel, f))] = read(os.path.join(dirpath, f))
    return out


# Non-ASCII names that the Windows code page holds too, so both builds
# pass them through their byte interfaces unchanged.
NON_ASCII = "Gr\u00fc\u00dfe_\u00e9t\u00e9"


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qorqpack")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def make_tree(self):
        write(self.path("src", "a.txt"), b"alpha\n")
        write(self.path("src", "empty"), b"")
        os.makedirs(self.path("src", "emptydir"))
        deep = os.path.join("src", *["level%d" % i for i in range(12)])
        write(self.path(deep, "deep.bin"), bytes(range(256)) * 300)
        write(self.path("src", "n" * 120), b"long name\n")
        write(self.path("src", NON_ASCII, "datei"), "\u00e4\u00f6\u00fc".encode("utf-8"))
        write(self.path("src", "big"), os.urandom(200000))


class RoundTrip(Base):
    def test_pack_list_unpack(self):
        self.make_tree()
        code, out, err = qpack(["-p", "-i", "src", "-o", "t.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertIn("src/a.txt" + " " * 31 + " packed\n", out)
        self.assertNotIn("emptydir", out)  # directories are not shown when packing
        archive = read(self.path("t.qpk"))
        self.assertTrue(archive.startswith(b"2\n"))
        self.assertTrue(b"\nsrc/emptydir\n0\n1\n" in archive)
        self.assertTrue(b"src/empty\n0\n2\n" in archive)

        code, out, err = qpack(["-l", "-i", "t.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[0], "src".ljust(40))
        self.assertIn("src/emptydir".ljust(40), lines)
        self.assertEqual(len(lines), int(archive.split(b"\n")[2]))

        os.makedirs(self.path("out"))
        code, out, err = qpack(["-u", "-i", "t.qpk", "-o", "out"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertIn("src/emptydir".ljust(40) + " unpacked\n", out)
        self.assertEqual(tree_of(self.path("out", "src")), tree_of(self.path("src")))
        # Nothing temporary is left behind.
        self.assertEqual([n for n in os.listdir(self.path("out", "src")) if n.endswith(".tmp")], [])

    def test_leading_directories_and_files(self):
        write(self.path("a", "b", "c.txt"), b"c")
        code, _, err = qpack(["-i", "a/b/c.txt", "-o", "f.qpk"], self.dir)  # pack is the default
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("f.qpk")),
                         b"2\n1\n3\na\n0\n1\na/b\n0\n1\na/b/c.txt\n1\n2\nc")
        code, _, err = qpack(["-i", "./a/b/c.txt", "-o", "g.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("g.qpk")),
                         b"2\n1\n3\n./a\n0\n1\n./a/b\n0\n1\n./a/b/c.txt\n1\n2\nc")
        write(self.path("b.txt"), b"b")
        code, _, err = qpack(["-i", "./b.txt", "-o", "h.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("h.qpk")), b"2\n1\n1\n./b.txt\n1\n2\nb")

    def test_archive_leaves_itself_out(self):
        write(self.path("d", "x"), b"x")
        code, out, err = qpack(["-p", "-i", "d", "-o", "d/self.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertFalse(b"self.qpk" in read(self.path("d", "self.qpk")))

    def test_selection(self):
        write(self.path("lib", "x.dll"), b"x")
        write(self.path("lib", "sub", "y"), b"y")
        write(self.path("library", "z"), b"z")
        code, _, err = qpack(["-p", "-i", "lib", "-i", "library", "-o", "s.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        for option, want in (("-m", {"lib", "lib/x.dll", "lib/sub", "lib/sub/y"}),
                             ("-s", {"library", "library/z"})):
            with self.subTest(option=option):
                out = self.path("out" + option)
                os.makedirs(out)
                code, _, err = qpack(["-u", "-i", "s.qpk", "-o", "out" + option, option, "lib"],
                                     self.dir)
                self.assertEqual(code, 0, err)
                self.assertEqual(set(p.replace(os.sep, "/") for p in tree_of(out)), want)

    def test_force(self):
        write(self.path("src", "f"), b"new")
        qpack(["-p", "-i", "src", "-o", "t.qpk"], self.dir)
        code, _, err = qpack(["-p", "-i", "src", "-o", "t.qpk"], self.dir)
        self.assertEqual(code, 7)
        self.assertIn('File "t.qpk" already exists.\n', err)
        code, _, err = qpack(["-f", "-p", "-i", "src", "-o", "t.qpk"], self.dir)
        self.assertEqual(code, 0, err)

        write(self.path("out", "src", "f"), b"old")
        code, out, err = qpack(["-u", "-i", "t.qpk", "-o", "out"], self.dir)
        self.assertEqual(code, 7)
        self.assertIn("\nError: Could not overwrite existent file '", err)
        self.assertEqual(read(self.path("out", "src", "f")), b"old")
        code, _, err = qpack(["-f", "-u", "-i", "t.qpk", "-o", "out"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("out", "src", "f")), b"new")

    def test_forced_unpack_replaces_a_link(self):
        # The file takes the link's place by a rename; nothing is written
        # through the link to where it points.
        if WINERUN:
            self.skipTest("symbolic links are made on the Linux side only")
        write(self.path("src", "f"), b"new")
        qpack(["-p", "-i", "src", "-o", "t.qpk"], self.dir)
        write(self.path("victim"), b"victim")
        os.makedirs(self.path("out", "src"))
        os.symlink(self.path("victim"), self.path("out", "src", "f"))
        code, _, err = qpack(["-f", "-u", "-i", "t.qpk", "-o", "out"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("victim")), b"victim")
        self.assertFalse(os.path.islink(self.path("out", "src", "f")))
        self.assertEqual(read(self.path("out", "src", "f")), b"new")

    def test_unpack_to_the_working_directory(self):
        write(self.path("src", "f"), b"f")
        qpack(["-p", "-i", "src", "-o", "t.qpk"], self.dir)
        shutil.rmtree(self.path("src"))
        code, _, err = qpack(["-u", "-i", "t.qpk"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("src", "f")), b"f")


class Archives(Base):
    """Hand-made archives."""

    def unpack(self, data, *extra):
        write(self.path("h.qpk"), data)
        os.makedirs(self.path("out"), exist_ok=True)
        return qpack(["-u", "-i", "h.qpk", "-o", "out"] + list(extra), self.dir)

    def test_version_1_counts_files(self):
        code, out, err = self.unpack(b"1\n3\n1\nd\n0\n1\nd/e\n0\n1\nd/f\n3\n2\nabc")
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.path("out", "d", "f")), b"abc")
        self.assertTrue(os.path.isdir(self.path("out", "d", "e")))

    def test_links_are_reported(self):
        code, out, err = self.unpack(b"2\n0\n1\nl\n0\n3\n/somewhere\n")
        self.assertEqual(code, 0, err)
        self.assertIn("Error: Symbolic links not supported for this platform\n", err)
        self.assertIn(" symbolic link to /somewhere\n", out)
        code, out, err = qpack(["-l", "-i", "h.qpk"], self.dir)
        self.assertEqual(out, "l".ljust(40) + " symbolic link to /somewhere\n")

    def test_damaged(self):
        rows = [
            (b"3\n0\n1\nd\n0\n1\n", 2, "Error: Unrecognized format of input file 'h.qpk'.\n"),
            (b"2\n0\n1\nd\n0\n7\n", 2, "Error: Unrecognized format of input file 'h.qpk'.\n"),
            (b"2\n0\n1\n" + b"p" * 300 + b"\n0\n1\n", 2, "Unrecognized format"),
            (b"2\n10\n2\nf\n10\n2\n0123456789g\n4\n2\nab", 3,
             "Error: failure during read from file "),
            (b"2\n10\n1\nf\n999999\n2\n0123456789", 3, "Error: failure during read from file "),
        ]
        for data, want, text in rows:
            with self.subTest(data=data[:20]):
                shutil.rmtree(self.path("out"), ignore_errors=True)
                code, _, err = self.unpack(data)
                self.assertEqual(code, want, err)
                self.assertIn(text, err)
                if want == 3:
                    self.assertIn("Error: failure unpacking archive h.qpk\n", err)
        # A cut data block leaves no part of the file behind.
        self.assertFalse(os.path.exists(self.path("out", "g")))
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_hostile_names_are_refused(self):
        names = [b"../escape", b"a/../../escape", b"a\\..\\..\\escape", b"/tmp/qorqpack-abs",
                 b"\\abs", b"C:\\escape", b"c:escape", b"\\\\host\\share\\escape", b"..",
                 b"//host/share/escape"]
        os.makedirs(self.path("inner", "out"))
        for name in names:
            with self.subTest(name=name):
                data = b"2\n1\n2\nok\n1\n2\nk" + name + b"\n1\n2\nX"
                write(self.path("inner", "h.qpk"), data)
                code, out, err = qpack(["-u", "-i", "h.qpk", "-o", "out"], self.path("inner"))
                self.assertEqual(code, 2, err)
                self.assertIn("\nError: Refused entry outside the output directory '%s'.\n"
                              % name.decode("latin-1"), err)
                self.assertEqual(os.listdir(self.path("inner", "out")), ["ok"])
                os.remove(self.path("inner", "out", "ok"))
        self.assertEqual(sorted(os.listdir(self.path("inner"))), ["h.qpk", "out"])
        self.assertEqual(sorted(os.listdir(self.dir)), ["inner"])
        self.assertFalse(os.path.exists("/tmp/qorqpack-abs"))

    def test_names_shortened_by_the_selection_are_refused(self):
        # -m and -s drop a leading "." and one separator from the name they
        # write: "..." turns into "..", so the name written is checked too.
        entries = [(b".../ESC", b"1\n2\nX"), (b"...\\ESC", b"1\n2\nX"), (b".../D", b"0\n1\n")]
        options = [["-m", "."], ["-m", "..."], ["-m", ".../"], ["-s", "nothing"]]
        os.makedirs(self.path("inner", "out"))
        for name, rest in entries:
            for option in options:
                with self.subTest(name=name, option=option):
                    data = b"2\n1\n2\nok\n1\n2\nk" + name + b"\n" + rest
                    write(self.path("inner", "h.qpk"), data)
                    code, out, err = qpack(["-u", "-i", "h.qpk", "-o", "out"] + option,
                                           self.path("inner"))
                    self.assertEqual(code, 2, err)
                    self.assertIn("Error: Refused entry outside the output directory '%s'.\n"
                                  % name.decode("latin-1"), err)
                    self.assertLessEqual(set(os.listdir(self.path("inner", "out"))), {"ok"})
                    self.assertEqual(sorted(os.listdir(self.path("inner"))), ["h.qpk", "out"])
                    self.assertEqual(sorted(os.listdir(self.dir)), ["inner"])
                    shutil.rmtree(self.path("inner", "out"))
                    os.makedirs(self.path("inner", "out"))

    def test_long_target_is_refused(self):
        name = b"d" * 257
        code, _, err = self.unpack(b"2\n1\n1\n" + name + b"\n1\n2\nX")
        self.assertEqual(code, 5, err)
        self.assertIn("Error: failed to open output file '", err)


class CommandLine(Base):
    def test_errors(self):
        write(self.path("f"), b"f")
        write(self.path("t.qpk"), b"2\n0\n1\nd\n0\n1\n")
        os.makedirs(self.path("dir.qpk"))
        rows = [
            (["-p", "-u", "-i", "f", "-o", "x.qpk"], 1, "Error: Conflicting arguments provided.\n"),
            (["-p", "-i", "f"], 1, "Usage:\t"),
            (["-p", "-o", "x.qpk"], 1, "Usage:\t"),
            (["-u", "-i", "t.qpk", "-i", "f"], 1, "Error: more that one input file specified\n"),
            (["-p", "-i", "f*", "-o", "x.qpk"], 1, "Error: wildcards are not allowed\n"),
            (["-p", "-i", "nothing", "-o", "x.qpk"], 6, ": Could not access 'nothing'\n"),
            (["-p", "-i", "f", "-o", "x.QPK"], 1, 'Error: File "x.QPK" should have .qpk extension\n'),
            (["-u", "-i", "t.qpk", "extra.qpk"], 1, "Usage:\t"),
            (["-u", "-i", "dir.qpk"], 1, 'Error: "dir.qpk" is not a file.\n'),
            (["-u", "-i", "t.qpk", "-o", "f"], 1, "Error: Could not unpack to file.\n"),
            (["-u", "-i", "t.qpk", "-o", "nowhere"], 6, ": Could not access 'nowhere'\n"),
            (["-l", "-i", "t.qpk", "-m", "d"], 1, "Illegal option -s or -m ignored.\n"),
            (["-u", "-i", "t.qpk", "-m", "d", "-s", "d"], 1, "Options -s and -m are mutual exclusive.\n"),
            (["-x"], MINUS_1, "Unknown argument: -x"),
            (["-o"], MINUS_1, "Argument expected after '-o'"),
            (["-o", "a" * 300], MINUS_1, "longer than 259 characters"),
            (["-set", "IPC_BOOT_USER=x", "-l", "-i", "t.qpk"], MINUS_1 - 1,
             "Not allowed to set variable 'IPC_BOOT_USER'"),
        ]
        for args, want, text in rows:
            with self.subTest(args=args):
                code, _, err = qpack(args, self.dir)
                self.assertEqual(code, want, err)
                self.assertIn(text, err)
                if want == 1:
                    self.assertTrue(err.endswith("-f\tforce overwrite\n\n"), err)

    def test_absolute_input(self):
        write(self.path("f"), b"f")
        absolute = "Z:" + self.path("f").replace("/", "\\") if WINERUN else self.path("f")
        code, _, err = qpack(["-p", "-i", absolute, "-o", "x.qpk"], self.dir)
        self.assertEqual(code, 1, err)
        self.assertIn("Error: absolute paths (%s) are not allowed\n" % absolute, err)

    def test_input_list(self):
        for i in range(33):
            write(self.path("f%d" % i), b"x")
        args = ["-p", "-o", "x.qpk"]
        for i in range(33):
            args += ["-i", "f%d" % i]
        code, out, err = qpack(args + ["-i", "F32"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertIn("Error: Maximum number (32) of input files/directories reached\n", err)
        self.assertNotIn("f32 ", out)
        code, _, err = qpack(["-p", "-o", "y.qpk", "-i", "f1", "-i", "F1"], self.dir)
        self.assertEqual(code, 0, err)
        self.assertIn("Error: Duplicate entry (F1) specified in input list\n", err)

    def test_version_and_set(self):
        code, out, _ = qpack(["-l", "-v", "-x"], self.dir)
        self.assertEqual(code, 0)
        self.assertIn("Copyright", out)
        write(self.path("t.qpk"), b"2\n0\n1\nd\n0\n1\n")
        code, out, err = qpack(["-set", 'QPK_X="a b"', "-l", "-i", "t.qpk"], self.dir)
        self.assertEqual(code, 0, err)

    def test_packing_a_link_fails(self):
        if WINERUN:
            self.skipTest("the Windows walk shows no symbolic links")
        write(self.path("src", "f"), b"f")
        os.symlink("f", self.path("src", "link"))
        code, _, err = qpack(["-p", "-i", "src", "-o", "x.qpk"], self.dir)
        self.assertEqual(code, MINUS_1, err)
        self.assertIn("Error: Type of src/link is unknown\n", err)
        self.assertIn("Error: failure packing archive x.qpk\n", err)


if __name__ == "__main__":
    if not TOOL:
        sys.exit("QOR_QPACK is not set")
    unittest.main(verbosity=2)
