#!/usr/bin/env python3
"""Tests of the floors check against a small tree and a crafted nm listing."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_floors  # noqa: E402

TABLE = """
[runtime]
library core lib/core
floor low  low.cmake
floor high high.cmake
[modules]
floor ground core
floor upper  app
[includes]
lib/ excludes app/
[allow]
%s
"""

FILES = {
    "lib/core/low.cmake": "list(APPEND AL1_SOURCES low.cpp)  # not: ghost.cpp\n",
    "lib/core/high.cmake": "list(APPEND AL1_SOURCES high.cpp)\n",
    "lib/core/low.cpp": '#include "low.h"\n',
    "lib/core/low.h": "",
    "lib/core/tests/low_test.cpp": '#include "app.h"\n',
    "app/app.h": "",
    "app/app.cpp": '#include "low.h"\n',
}

CORE = "build/lib/core/CMakeFiles/core.dir/"
APP = "build/app/CMakeFiles/app.dir/app.cpp.o"
TEST = "build/lib/core/tests/CMakeFiles/core_test.dir/low_test.cpp.o"

# Definitions every case shares: low_fn on the low floor, high_fn on the
# high floor, app_fn in the upper module.
BASE_LISTING = [
    CORE + "low.cpp.o: low_fn T 0 10",
    CORE + "high.cpp.o: high_fn T 0 10",
    CORE + "high.cpp.o: low_fn U",
    APP + ": app_fn T 0 10",
    APP + ": high_fn U",
    TEST + ": app_fn U",
    TEST + ": high_fn U",
]


class CheckFloors(unittest.TestCase):
    def make_tree(self, allow="", extra_files=None):
        root = tempfile.mkdtemp(prefix="floors_")
        files = dict(FILES)
        files.update(extra_files or {})
        files["tools/floors.txt"] = TABLE % allow
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as handle:
                handle.write(text)
        return root

    def run_check(self, root, listing, *extra):
        listing_path = os.path.join(root, "listing.txt")
        with open(listing_path, "w") as handle:
            handle.write("\n".join(BASE_LISTING + listing) + "\n")
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            rc = check_floors.main(["--root", root, "--listing", listing_path] + list(extra))
        return rc, out.getvalue()

    def test_symbol_cases(self):
        # (what, extra listing lines, allow entries, exit code, expected text)
        cases = [
            ("downward calls pass", [], "", 0, "0 upward edge(s)"),
            ("low floor calls the high floor", [CORE + "low.cpp.o: high_fn U"], "", 1,
             "FAIL runtime upward: low.cpp(low) -> high.cpp(high)"),
            ("the same call allowed", [CORE + "low.cpp.o: high_fn U"],
             "symbol low.cpp -> high.cpp", 0, "allowed runtime upward: low.cpp(low) -> high.cpp(high)"),
            ("an allow of another pair does not cover it", [CORE + "low.cpp.o: high_fn U"],
             "symbol high.cpp -> low.cpp", 1, "FAIL runtime upward"),
            ("the runtime calls the upper module", [CORE + "low.cpp.o: app_fn U"], "", 1,
             "FAIL module upward: core(ground) -> app(upper)"),
            ("the optimized copy counts as the same module",
             ["build/lib/core/CMakeFiles/core_opt.dir/low.cpp.o: app_fn U"], "", 1,
             "FAIL module upward: core(ground) -> app(upper)"),
            ("a weak definition is no floor", [APP + ": weak_fn W 0 1", CORE + "low.cpp.o: weak_fn U"],
             "", 0, "0 upward edge(s)"),
            ("a copy on the low floor wins", [CORE + "low.cpp.o: dup_fn T 0 1",
                                              CORE + "high.cpp.o: dup_fn T 0 1",
                                              CORE + "low.cpp.o: dup_fn U"], "", 0, "0 upward edge(s)"),
            ("an archive member is read", ["libcore.a[" + CORE + "low.cpp.o]: high_fn U"], "", 1,
             "FAIL runtime upward: low.cpp(low) -> high.cpp(high)"),
        ]
        for what, listing, allow, code, text in cases:
            with self.subTest(what):
                rc, out = self.run_check(self.make_tree(allow), listing, "--only", "symbols")
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)

    def test_kept_symbols(self):
        # (what, the runtime's CMakeLists.txt, extra listing lines, exit code, expected text)
        keep = CORE + "low.cpp.o: al_keep_low T 0 1"
        cases = [
            ("kept and defined", "set(kept al_keep_low)\n", [keep], 0, "0 upward edge(s)"),
            ("kept but defined nowhere", "set(kept al_keep_low al_keep_lost)\n", [keep], 1,
             "FAIL kept symbol al_keep_lost: kept by the link but defined by no object of core"),
            ("defined but not kept", "# al_keep_low is only a comment here\n", [keep], 1,
             "FAIL kept symbol al_keep_low: defined but not kept"),
            ("a Windows name with its underscore", "set(kept al_keep_low)\n",
             [CORE + "low.cpp.obj: _al_keep_low T 0 1"], 0, "0 upward edge(s)"),
        ]
        for what, cmake, listing, code, text in cases:
            with self.subTest(what):
                root = self.make_tree(extra_files={"lib/core/CMakeLists.txt": cmake})
                rc, out = self.run_check(root, listing, "--only", "symbols")
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)

    def test_include_cases(self):
        cases = [
            ("tests may include upward", {}, "", 0, "0 upward edge(s)"),
            ("a library source includes the upper module",
             {"lib/core/high.cpp": '#include "app.h"\n'}, "", 1,
             'FAIL include: lib/core/high.cpp includes "app.h" (app/app.h)'),
            ("a relative path to the upper module",
             {"lib/core/high.cpp": '#  include "../../app/app.h"\n'}, "", 1, "FAIL include: lib/core/high.cpp"),
            ("the same include allowed", {"lib/core/high.cpp": '#include "app.h"\n'},
             "include lib/core/high.cpp -> app.h", 0, "allowed include: lib/core/high.cpp"),
            ("a header also found below does not cross",
             {"lib/core/high.cpp": '#include "app.h"\n', "lib/core/app.h": ""}, "", 0, "0 upward edge(s)"),
            ("a header found nowhere does not cross",
             {"lib/core/high.cpp": '#include <app.h>\n#include "none.h"\n'}, "", 0, "0 upward edge(s)"),
        ]
        for what, files, allow, code, text in cases:
            with self.subTest(what):
                rc, out = self.run_check(self.make_tree(allow, files), [], "--only", "includes")
                self.assertEqual(rc, code, out)
                self.assertIn(text, out)

    def test_table_errors(self):
        cases = [
            ("a fragment on no floor", {"lib/core/stray.cmake": ""}, "fragments on no floor: stray.cmake"),
            ("a source on two floors", {"lib/core/high.cmake": "list(APPEND AL1_SOURCES low.cpp)\n"},
             "low.cpp is listed on floors low and high"),
            ("an unknown allow form", {"tools/floors.txt": TABLE % "symbol a b"}, "expected 'symbol FROM -> TO'"),
            ("a target on two floors", {"tools/floors.txt": TABLE.replace("app\n", "app core\n") % ""},
             "target core on floors ground and upper"),
            ("an unknown section", {"tools/floors.txt": "[floors]\n"}, "unknown section [floors]"),
        ]
        for what, files, text in cases:
            with self.subTest(what):
                root = self.make_tree()
                for path, body in files.items():
                    with open(os.path.join(root, path), "w") as handle:
                        handle.write(body)
                rc, out = self.run_check(root, [])
                self.assertEqual(rc, 2, out)
                self.assertIn(text, out)


if __name__ == "__main__":
    unittest.main()
