// The names, splits and file readers of the application import and the
// runtime installation tree, as tables, with the hostile files a broken
// server or media can bring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qap_import.h"

namespace {

using namespace qap::imp;

// The rows show the rule: a companion swaps the leading o for p and appends 0, and a directory is
// the first letter, "tt" and the next three letters. So oiex1287 lies in ottiex, and its companion
// piex12870 in pttiex.
TEST(ToolsObjects, NamesCompanionsAndDirectories) {
  struct Row {
    const char *object, *dir, *companion, *companion_dir;
  };
  const std::vector<Row> rows = {
      {"oiex1287", "ottiex", "piex12870", "pttiex"},
      {"ostpmess", "ottstp", "pstpmess0", "pttstp"},
      {"odllvrchandl", "ottdll", "pdllvrchandl0", "pttdll"},
      {"odllinstall", "ottdll", "pdllinstall0", "pttdll"},
      {"odlltable", "ottdll", "pdlltable0", "pttdll"},
      {"odllfilehand", "ottdll", "pdllfilehand0", "pttdll"},
  };
  // Must stop the test on a difference, because the loop indexes both lists by the same i. The
  // order of the objects is checked as well.
  ASSERT_EQ(tools_objects().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].object);
    EXPECT_EQ(tools_objects()[i], rows[i].object);
    EXPECT_EQ(tools_object_dir(rows[i].object), rows[i].dir);
    EXPECT_EQ(tools_companion(rows[i].object), rows[i].companion);
    EXPECT_EQ(tools_object_dir(tools_companion(rows[i].object)), rows[i].companion_dir);
  }
  // Names too short to hold the three letters give an empty directory, and an empty name gets no
  // companion.
  EXPECT_EQ(tools_object_dir("oix"), "");
  EXPECT_EQ(tools_companion(""), "");
}

// The value ends at the first slash and its blanks become underscores: "7.1 a/extra" gives 7.1_a,
// and "/x" gives nothing.
TEST(ToolsObjects, VersionOfTheMedia) {
  struct Row {
    const char *value, *version;
  };
  for (const Row& r : std::vector<Row>{{"7.1_a", "7.1_a"},
                                       {"7.1 a/extra", "7.1_a"},
                                       {"7 1 b", "7_1_b"},
                                       {"/x", ""},
                                       {"", ""}}) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(tools_version(r.value), r.version);
  }
}

// The name splits at the first underscore, after the extension is dropped in either case. The cut
// to 12 comes before the trailing underscores go: ABCDEFGHIJK_XY is cut to ABCDEFGHIJK_ and ends
// as ABCDEFGHIJK.
TEST(LanguageTexts, NameSplit) {
  struct Row {
    const char *name, *lang, *vrc;
  };
  const std::vector<Row> rows = {
      {"DE_TOLM71A.xml", "DE", "TOLM71A"},
      {"EN_TOLM71A___.xml", "EN", "TOLM71A"},
      {"GERMAN_X.xml", "GERMA", "X"},                    // code cut at 5
      {"DE_ABCDEFGHIJKLMNOP.xml", "DE", "ABCDEFGHIJKL"},  // VRC cut at 12
      {"DE_ABCDEFGHIJK_XY.xml", "DE", "ABCDEFGHIJK"},     // cut, then "_" dropped
      {"FR_V1.XML", "FR", "V1"},
      {"DE_V1", "DE", "V1"},       // no ".xml"
      {"DE.xml", "DE", ""},        // no "_": no VRC, never sent
      {"LONGNAME.xml", "LONGN", ""},
      {"_V1.xml", "", "V1"},
      {"DE_.xml", "DE", ""},
      {"", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LtsName n = split_lts_name(r.name);
    EXPECT_EQ(n.lang, r.lang);
    EXPECT_EQ(n.vrc, r.vrc);
  }
}

// Elements are separated by colons, yet a drive letter keeps its own. Empty elements and those
// with SCM or DYN_PATH_ELEMS are passed over, and when a line has none left the next ott line is
// tried. Each variable is replaced once, so a second ${QOR} stays in the result.
TEST(PaccFile, ToolsDirectoryFromOttLines) {
  struct Row {
    const char* what;
    std::string contents;
    bool found;
    // Null marks the row whose result is built from the long text; the check below puts that text
    // together itself.
    const char* dir;
  };
  // Ten kilobytes in one line, to show that lines are not cut at a fixed length.
  const std::string big(10 * 1024, 'x');
  const std::vector<Row> rows = {
      {"first element", "name:a\nott:/q/tools/tt7.1_a/ottiex:/q/x\n", true, "/q/tools/tt7.1_a/ottiex"},
      {"SCM skipped", "ott:/scm/SCM/ott:${QOR}/tools/tt7.1_a\n", true, "/srv/qor/tools/tt7.1_a"},
      {"DYN_PATH_ELEMS skipped", "ott:DYN_PATH_ELEMS:/t\n", true, "/t"},
      {"drive letter kept", "ott:C:\\qor\\tools\\tt7.1_a:D:\\x\n", true, "C:\\qor\\tools\\tt7.1_a"},
      {"drive letter after SCM", "ott:C:\\SCM:D:\\t\n", true, "D:\\t"},
      {"QOR_LL replaced", "ott:${QOR_LL}/tools/tt7\n", true, "/srv/qor/tools/tt7"},
      {"both replaced once", "ott:${QOR}/a/${QOR_LL}/b/${QOR}\n", true,
       "/srv/qor/a//srv/qor/b/${QOR}"},
      {"trailing blanks and CR", "ott:/t/a   \r\n", true, "/t/a"},
      {"next ott line tried", "ott:SCM:\nott::/t/b\n", true, "/t/b"},
      {"no elements", "ott:\nott::::\n", false, ""},
      {"only SCM", "ott:SCM1:SCM2\n", false, ""},
      {"no ott line", "pacc:x\n OTT:/t\n", false, ""},
      {"long line", "ott:SCM" + big + ":/t/long" + big + "\n", true, nullptr},
      {"zero byte ends text", std::string("ott:/a\0b\nott:/c\n", 16), true, "/a"},
      {"empty", "", false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A failed search must leave the caller's text alone, so the old content is what a row without
    // a result expects.
    std::string dir = "unchanged";
    EXPECT_EQ(tools_dir_from_pacc_file(r.contents, "/srv/qor", &dir), r.found);
    EXPECT_EQ(dir, !r.found ? std::string("unchanged") : r.dir ? std::string(r.dir) : "/t/long" + big);
  }
}

// Only a line that begins with "pacc:" counts and the first one wins. An empty value is still
// found, which differs from no line at all; a zero byte ends the text, so the pacc line after it
// is not seen.
TEST(UserFile, PackageCombination) {
  struct Row {
    std::string contents;
    bool found;
    const char* pacc;
  };
  const std::string big(10 * 1024, 'p');
  const std::vector<Row> rows = {
      {"name:u\npacc:STD   \nunixuser:x\n", true, "STD"},
      {"pacc:A\r\npacc:B\n", true, "A"},
      {" pacc:A\nxpacc:B\n", false, ""},
      {"pacc:\n", true, ""},
      {"ott:" + big + "\npacc:" + big + "\n", true, nullptr},
      {std::string("\0pacc:A\n", 8), false, ""},
      {"", false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.contents.substr(0, 20));
    std::string pacc = "unchanged";
    EXPECT_EQ(user_pacc(r.contents, &pacc), r.found);
    EXPECT_EQ(pacc, !r.found ? "unchanged" : r.pacc ? r.pacc : big);
  }
}

// A line with "unixuser:" anywhere in it is replaced as a whole, indent and carriage return
// included. The new line always ends in a line feed, even at the end of the file, while other
// lines are kept as they are, so the last name:x gains none.
TEST(UserFile, UnixUserReplacedOnWholeLines) {
  // Longer than the 99 characters at which a line could be split, so the mark lies well past that
  // point.
  const std::string big(300, 'z');
  struct Row {
    std::string in, out;
  };
  const std::vector<Row> rows = {
      {"pacc:STD\nunixuser:old\nname:x", "pacc:STD\nunixuser:qor\nname:x"},
      {"  unixuser: old   \r\n", "unixuser:qor\n"},
      // A long line is one line: its "unixuser:" past 99 characters is
      // neither split off nor left behind.
      {big + "unixuser:old\nnext\n", "unixuser:qor\nnext\n"},
      {big + "\nkeep\n", big + "\nkeep\n"},
      {"unixuser:old", "unixuser:qor\n"},
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in.substr(0, 24));
    EXPECT_EQ(set_unix_user(r.in, "qor"), r.out);
  }
}

// More than eight characters give the first seven and a tilde: qoradmin1x becomes qoradmi~. With
// eight or fewer the answer is empty, so a caller must keep the full name. Long names with the
// same first seven characters share one short form.
TEST(UserFile, ShortNames) {
  EXPECT_EQ(short_user_name("qoradmin1x"), "qoradmi~");
  EXPECT_EQ(short_user_name("qoradmin"), "");
  EXPECT_EQ(short_user_name("qoradmin9"), "qoradmi~");
}

// 6.1 wins when both versions occur in the text. A text with neither, also an empty one, counts as
// release 6.2 but with no portingset flag and with kKeep in place of a version number.
TEST(Versions, ReleaseOfAVersionText) {
  struct Row {
    const char* text;
    const char* rel;
    int prereger, tolm;
  };
  for (const Row& r : std::vector<Row>{{"7.1", "6.2", 1, 2},
                                       {"Portingset 7.1_a", "6.2", 1, 2},
                                       {"6.1", "6.1", 1, 1},
                                       {"6.1 and 7.1", "6.1", 1, 1},
                                       {"8.0", "6.2", 0, kKeep},
                                       {"", "6.2", 0, kKeep}}) {
    SCOPED_TRACE(r.text);
    Release rel = release_of_version(r.text);
    EXPECT_EQ(rel.qor_rel, r.rel);
    EXPECT_EQ(rel.prereger_portingset, r.prereger);
    EXPECT_EQ(rel.tolm_version, r.tolm);
  }
}

TEST(Versions, ShellAnswer) {
  struct Row {
    std::string contents;
    const char* version;
  };
  const std::vector<Row> rows = {
      {"qorshell\nProduct version 7.1\n", "7.1"},
      {"Porting set 6.1\nPortingset 7.1\n", "7.1"},  // a later line overrides
      {"Product ver 6.1 7.1\n", "6.1"},
      {"Product version 8.0\n", ""},
      {"Product version 7.1\nProduct version 9\n", "7.1"},  // no version: kept
      {"  Product version 7.1\nversion 6.1\n", ""},
      {std::string(10 * 1024, 'P') + "\nPortingset 6.1", "6.1"},
      {std::string("\x01\xff\0Product version 7.1\n", 23), ""},
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.contents.substr(0, 24));
    EXPECT_EQ(shell_version(r.contents), r.version);
  }
}

// Both readers look at the start of the first line, so "readyness" counts as ready. They differ on
// unknown text: iex1287_state answers -1 unless it sees ready (0) or restart (3), while
// iex1288_state answers 0 unless it sees notready. An empty file therefore gives -1 and 0.
TEST(Markers, ReadinessAndRestart) {
  struct Row {
    std::string contents;
    int iex1287, iex1288;
  };
  const std::vector<Row> rows = {
      {"ready\n", 0, 0},
      {"restart\n", 3, 0},
      {"readyness", 0, 0},
      {"done\n", -1, 0},
      {"notready\n", -1, -1},
      {"notready yet", -1, -1},
      {"\nready\n", -1, 0},  // the first line counts
      {"", -1, 0},
      {std::string("\0ready", 6), -1, 0},
      {std::string(1 << 20, 'r'), -1, 0},
      {"\xff\xfe" "ready", -1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.contents.substr(0, 12));
    EXPECT_EQ(iex1287_state(r.contents), r.iex1287);
    EXPECT_EQ(iex1288_state(r.contents), r.iex1288);
  }
}

// Leading blanks and a sign are accepted, and reading stops at the first other character. No
// digits count as success with 0; only a number outside the int range fails, so 2147483647 passes
// and 2147483648 does not.
TEST(Markers, DecimalFirstLines) {
  struct Row {
    std::string contents;
    bool ok;
    int value;
  };
  const std::vector<Row> rows = {
      {"12\n", true, 12},      {"  3 restarts\n", true, 3}, {"-4", true, -4},
      {"x12", true, 0},        {"", true, 0},               {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
      {std::string(100000, '9'), false, 0},
      {"\n12", true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.contents.substr(0, 12));
    // No row expects 77, so a success that leaves the value unset is caught. After a failure the
    // value is not checked.
    int v = 77;
    EXPECT_EQ(leading_decimal(r.contents, &v), r.ok);
    if (r.ok) {
      EXPECT_EQ(v, r.value);
    }
  }
  // The solution version: the decimal value of the first three characters.
  int v = 0;
  // The cut to three characters comes before the conversion: "123456" is read as 123, and the
  // shorter "12" is taken whole.
  ASSERT_TRUE(leading_decimal(first_line("12\n", 3), &v));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(leading_decimal(first_line("123456\n", 3), &v));
  EXPECT_EQ(v, 123);
}

// The line ends at a line feed, a zero byte or max characters, whichever comes first, and trailing
// blanks and carriage returns are dropped. With max 25, "7.1_a portingset of great length" keeps
// exactly "7.1_a portingset of great".
TEST(Markers, FirstLines) {
  struct Row {
    std::string contents;
    std::size_t max;
    const char* line;
  };
  const std::vector<Row> rows = {
      {"TOLM71A  \nsecond\n", 255, "TOLM71A"},
      {"no line feed", 255, "no line feed"},
      {"7.1_a portingset of great length", 25, "7.1_a portingset of great"},
      {"\r\n", 25, ""},
      {std::string("ab\0cd", 5), 25, "ab"},
      {std::string(1 << 20, 'e'), 4, "eeee"},
      {"", 25, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.contents.substr(0, 12));
    EXPECT_EQ(first_line(r.contents, r.max), r.line);
  }
}

// Underscore and blank both separate, each part is cut to four characters and anything after the
// third part is dropped. An empty part keeps its place: A__B gives A, nothing, B, so B stays the
// third part.
TEST(Solutions, NameSplit) {
  struct Row {
    const char *name, *a, *b, *c;
  };
  for (const Row& r : std::vector<Row>{{"PMC_CORE_TOOL", "PMC", "CORE", "TOOL"},
                                       {"SOLUTION", "SOLU", "", ""},
                                       {"AB CD_EF", "AB", "CD", "EF"},
                                       {"ABCDE_FGHIJ_KLMNO_PQ", "ABCD", "FGHI", "KLMN"},
                                       {"A__B", "A", "", "B"},
                                       {"A_", "A", "", ""},
                                       {"", "", "", ""}}) {
    SCOPED_TRACE(r.name);
    SolutionParts p = split_solution_name(r.name);
    EXPECT_EQ(p.part[0], r.a);
    EXPECT_EQ(p.part[1], r.b);
    EXPECT_EQ(p.part[2], r.c);
  }
}

// A name must be relative, at most 50 characters long, and free of colons, tabs and zero bytes.
// The rows try both slashes, since either separates parts on Windows. Parts of dots and blanks
// such as "..", "..." and ". ." are refused at any depth, while "." and names that merely contain
// dots, such as a..b, pass.
TEST(Solutions, ScanListNames) {
  struct Row {
    std::string name;
    bool ok;
  };
  const std::vector<Row> rows = {
      {"dictionary/pmc/file.dat", true},
      {"sub\\file.dat", true},
      {"./file", true},
      {"a..b/c", true},
      {std::string(50, 'n'), true},
      {std::string(51, 'n'), false},
      {std::string(10000, 'n'), false},
      {"..", false},
      {"../secret", false},
      {"a/../../secret", false},
      {"a\\..\\b", false},
      {"a/..", false},
      {".. /secret", false},   // Windows drops the trailing blank
      {"a/.../b", false},
      {"a\\. .\\b", false},
      {"a/./b", true},
      {"a/.b/c", true},
      {"/etc/passwd", false},
      {"\\windows\\win.ini", false},
      {"\\\\host\\share\\f", false},
      {"//host/share/f", false},
      {"C:\\boot.ini", false},
      {"c:file", false},
      {"file:stream", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
      {"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name.substr(0, 24));
    EXPECT_EQ(pmc_name_ok(r.name), r.ok);
  }
}

// Release 6.1 gives kind 1 whatever the other two numbers are. For 6.2 the version number decides:
// 2 gives kind 2, while 3 and -1 give kind 3, and the portingset flag changes nothing in these
// rows.
TEST(ObjectConfigFiles, KindsAndFiles) {
  struct Row {
    const char* rel;
    int prereger, tolm, kind;
  };
  for (const Row& r : std::vector<Row>{{"6.1", 1, 1, 1},
                                       {"6.1", 0, 3, 1},
                                       {"6.2", 1, 2, 2},
                                       {"6.2", 0, 2, 2},
                                       {"6.2", 0, 3, 3},
                                       {"6.2", 0, -1, 3}}) {
    SCOPED_TRACE(std::string(r.rel) + " " + std::to_string(r.prereger) + " " +
                 std::to_string(r.tolm));
    EXPECT_EQ(object_config_kind(r.rel, r.prereger, r.tolm), r.kind);
  }
  // Joins the list into one text, each entry followed by a blank, so one comparison checks count,
  // order, source and target together.
  auto listing = [](int kind) {
    std::string out;
    for (const ConfigFile& f : object_config_files(kind))
      out += f.source + ">" + f.server_dir + "/" + f.name + " ";
    return out;
  };
  EXPECT_EQ(listing(1), "vm/Tolm4/oiexqap>ottiex/oiexqap vm/Tolm4/odllinstall>ottdll/odllinstall ");
  EXPECT_EQ(listing(2), "vm/Tolm5/oiexqap>ottiex/oiexqap vm/Tolm5/odllinstall>ottdll/odllinstall ");
  EXPECT_EQ(listing(3),
            "vm/oiexqap>ottiex/oiexqap vm/odllinstall>ottdll/odllinstall "
            "vm/opmcdllinst>ottpmc/opmcdllinst ");
  // Kinds outside 1 to 3 give an empty list, so a caller that loops over it copies nothing.
  EXPECT_EQ(listing(0), "");
  EXPECT_EQ(listing(4), "");
}

}  // namespace

namespace {

// Two files share the server name ipc_info and are told apart by target, 1 for .nt and 2 for
// .unix; the other rows carry 0. utolm has a directory but an empty server name, so code using the
// list must not build a file path from that blindly.
TEST(RuntimeTree, LibraryFilesOfARelease) {
  struct Row {
    const char *name, *dir, *server;
    int target;
  };
  const std::vector<Row> rows = {
      {"xcs_c6.2", "lib", "xcs_c6.2", 0},          {"xcs_locale6.2", "lib", "xcs_locale6.2", 0},
      {"ipc_info.nt", "lib", "ipc_info", 1},       {"ipc_info.unix", "lib", "ipc_info", 2},
      {"fd6.2.Install", "lib", "fd6.2.Install", 0}, {"ISO-8859-1", "lib/locale", "ISO-8859-1", 0},
      {"ISO88591.N2U", "lib/unicode", "ISO88591.N2U", 0},
      {"ISO88591.U2N", "lib/unicode", "ISO88591.U2N", 0},
      {"utolm", "lib/user", "", 0},
  };
  std::vector<VmLibFile> files = vm_lib_files("6.2");
  // Has to stop the test on a difference, since the rows are then read by index.
  ASSERT_EQ(files.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(files[i].name, rows[i].name);
    EXPECT_EQ(files[i].server_dir, rows[i].dir);
    EXPECT_EQ(files[i].server_name, rows[i].server);
    EXPECT_EQ(files[i].target, rows[i].target);
    EXPECT_TRUE(is_vm_lib_file(rows[i].name, "6.2"));
  }
  // The release becomes part of the name. Index 4 is the fifth row above, so this line depends on
  // the order of the list.
  EXPECT_EQ(vm_lib_files("6.1")[4].name, "fd6.1.Install");
  // A name that carries another release is not a library file of this one, and a name outside the
  // list is refused even with the right release.
  EXPECT_FALSE(is_vm_lib_file("xcs_c6.2", "6.1"));
  EXPECT_FALSE(is_vm_lib_file("qorshell6.2", "6.2"));
}

// The version is what follows "tt" in the last part of the path, once line ends and trailing
// slashes are gone. Both kinds of slash work with either flag in these rows, and a bare "tt" gives
// an empty version.
TEST(RuntimeTree, ToolsVersionOfADirectory) {
  struct Row {
    const char* dir;
    bool remote;
    const char* version;
  };
  const std::vector<Row> rows = {
      {"/srv/qor/tools/tt7.1_a", true, "7.1_a"},
      {"/srv/qor/tools/tt7.1_a//\n", true, "7.1_a"},
      {"C:\\qor\\tools\\tt7.1_b\\", true, "7.1_b"},
      {"C:/qor/tools/tt6.2", false, "6.2"},
      {"C:\\qor\\tools\\tt6.2\r\n", false, "6.2"},
      {"tt", true, ""},
      {"", true, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dir);
    EXPECT_EQ(tools_version_of_dir(r.dir, r.remote), r.version);
  }
}

// One dot inside a name is fine, but two in a row are refused anywhere, even in x..y, along with
// slashes, colons, tabs and the empty name.
TEST(RuntimeTree, PackageCombinationNames) {
  for (const char* ok : {"TFT", "PC_1", "a.b"}) EXPECT_TRUE(pacc_name_ok(ok)) << ok;
  for (const char* bad : {"", "..", "../x", "a/b", "a\\b", "C:x", "a\tb", "x..y"})
    EXPECT_FALSE(pacc_name_ok(bad)) << bad;
}

// Here the whole name before the extension is the VRC, with no language part split off:
// TFT_BASE_70 has 11 characters and stays, a longer one is cut to 12, and trailing underscores are
// dropped.
TEST(HelpFiles, VrcAndTheServersList) {
  EXPECT_EQ(help_file_vrc("TFT_BASE_70.chm"), "TFT_BASE_70");
  EXPECT_EQ(help_file_vrc("TFTBASE70___.CHM"), "TFTBASE70");
  EXPECT_EQ(help_file_vrc("ABCDEFGHIJKLMNOP.chm"), "ABCDEFGHIJKL");
  // Blanks in the server's line match underscores in the VRC, and only the start is compared, so
  // TFT_BASE_70X is a hit as well. A line shorter than the VRC is not, and an empty VRC never
  // hits, though every line would start with it.
  EXPECT_TRUE(pvrc_line_hit("TFT BASE 70\r\n", "TFT_BASE_70"));
  EXPECT_TRUE(pvrc_line_hit("TFT_BASE_70X", "TFT_BASE_70"));
  EXPECT_FALSE(pvrc_line_hit("TFT_BASE_6", "TFT_BASE_70"));
  EXPECT_FALSE(pvrc_line_hit("anything", ""));
  // A line of 1 KB is one line: only its start counts.
  EXPECT_FALSE(pvrc_line_hit(std::string(1024, 'x') + "TFT_BASE_70", "TFT_BASE_70"));
}

}  // namespace
