// The texts of the server actions and the info file: the result file's
// reading, the environment prefix, disk.info's sections, the package
// combination lists, the shell's program and command lines for both kinds
// of target, the argument lists; the info file round trip, the takeover
// rule and the library-wide lists; the steps over the info file on a
// target that is this computer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "posix_words.h"
#include "qap.h"
#include "qap_action.h"
#include "qap_cmd.h"
#include "qap_info.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;
namespace act = qap::action;
using Words = std::vector<std::string>;

// Binary mode keeps line ends as they are on disk, so two files compare byte for byte. A file that
// cannot be opened gives an empty string and no failure, so a caller must check existence first
// where a missing file matters.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- numbers

// The one decimal reading under the result file and the info file: the
// result file's line is a number only as "-" and digits and not 0; the
// info file's value also takes "+" and blanks around it (trimmed there).
TEST(QapNumbers, WholeDecimalIntegersOnly) {
  // "plus" is handed on as the second argument of parse_decimal, which permits one leading "+".
  // "value" counts where "ok" is true; the failing rows leave it 0.
  struct Case {
    const char* text;
    bool plus;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", false, true, 0},
      {"-0", false, true, 0},
      {"42", false, true, 42},
      {"-1500", false, true, -1500},
      {"2147483647", false, true, 2147483647},
      {"-2147483648", false, true, INT32_MIN},
      {"2147483648", false, false, 0},
      {"-2147483649", false, false, 0},
      {"99999999999", false, false, 0},
      {"00000000012", false, false, 0},  // more than 10 digits, whatever their value
      {"0000000012", false, true, 12},
      {"+5", false, false, 0},
      {"+5", true, true, 5},
      {"+-5", true, false, 0},
      {"--5", false, false, 0},
      {"-", false, false, 0},
      {"", false, false, 0},
      {" 4", false, false, 0},
      {"4 ", true, false, 0},
      {"12 files", false, false, 0},
      {"0x10", false, false, 0},
      {"1e3", false, false, 0},
  };
  for (const Case& c : cases) {
    // -77 is no expected value in the table, so finding it afterwards proves that a refused text
    // leaves the output untouched. "+5" without "plus", for example, must return false and leave v
    // at -77.
    int32_t v = -77;
    EXPECT_EQ(qap::parse_decimal(c.text, c.plus, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -77) << c.text;
  }
  // NUL inside is no digit.
  int32_t v = 0;
  // The length 3 is given because a view built from the bare literal would end at the NUL and hold
  // just "1", a valid number. The octal escape takes three digits, so the bytes are "1", NUL, "2".
  EXPECT_FALSE(qap::parse_decimal(std::string_view("1\0002", 3), false, &v));
}

// ---- Rexec.err

struct ErrCase {
  const char* name;
  // A std::string instead of a C string, since one case holds a NUL byte in the middle of a line.
  std::string file;
  // True when a line "QAP_OK" closed by a line feed was read; "-3\nQAP_OK" gives false because the
  // last line has no feed.
  bool ok;
  bool have_number;
  // Compared just in the cases where have_number is true.
  int number;
  const char* text;  // null: no text
  // The texts handed to the reader's callback, in order: each one is a text that a later text line
  // pushed out.
  Words replaced;
};

// Traces the reader line by line. For "first\n-7\nsecond\nthird\n" it holds "first", takes -7 as
// the number, hands "first" to the callback when "second" comes, then "second" when "third" comes.
// The end state is number -7, text "third" and ok false, as no marker was read. A later number
// replaces an earlier one without any callback, as the case with the int limits shows.
TEST(QapRexecErr, LinesGiveTheNumberTheTextAndTheMarker) {
  const ErrCase cases[] = {
      {"part", "-1500\ncannot connect\nQAP_OK\n", true, true, -1500, "cannot connect", {}},
      {"marker alone", "QAP_OK\n", true, false, 0, nullptr, {}},
      {"empty", "", false, false, 0, nullptr, {}},
      {"marker ends the reading", "QAP_OK\n-5\nlater\n", true, false, 0, nullptr, {}},
      {"replaced text", "first\n-7\nsecond\nthird\n", false, true, -7, "third", {"first", "second"}},
      {"last line without feed", "-3\nQAP_OK", false, true, -3, nullptr, {}},
      {"12 files is a text", "12 files\n", false, false, 0, "12 files", {}},
      {"positive number", "42\nQAP_OK\n", true, true, 42, nullptr, {}},
      {"zero is a text", "0\n", false, false, 0, "0", {}},
      {"minus zero is a text", "-0\n", false, false, 0, "-0", {}},
      {"plus sign is a text", "+5\n", false, false, 0, "+5", {}},
      {"out of range is a text", "99999999999\n", false, false, 0, "99999999999", {}},
      {"int limits", "-2147483648\n2147483647\n", false, true, 2147483647, nullptr, {}},
      {"CR LF", "-1500\r\nno route\r\nQAP_OK\r\n", true, true, -1500, "no route", {}},
      {"blank around", " -4\n", false, false, 0, " -4", {}},
      {"NUL inside", std::string("-9\na\0b\n", 7), false, true, -9, nullptr, {}},
  };
  for (const ErrCase& c : cases) {
    // Declared inside the loop, so that each case starts with an empty list, and before the
    // reader, whose callback writes into it by reference.
    Words replaced;
    act::ErrReader r([&](const std::string& t) { replaced.push_back(t); });
    act::read_err(c.file, &r);
    EXPECT_EQ(r.ok(), c.ok) << c.name;
    EXPECT_EQ(r.have_number(), c.have_number) << c.name;
    if (c.have_number) {
      EXPECT_EQ(r.number(), c.number) << c.name;
    }
    // The expected text is a C string and cannot carry a NUL, so this case leaves it null and
    // compares here with an explicit length. Without the "continue" the check below would demand
    // that no text was read.
    if (std::string(c.name) == "NUL inside") {
      EXPECT_EQ(r.text(), std::string("a\0b", 3));
      continue;
    }
    EXPECT_EQ(r.have_text(), c.text != nullptr) << c.name;
    if (c.text) {
      EXPECT_EQ(r.text(), c.text) << c.name;
    }
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

// Checks the two bounds on a large result file: many short lines, where the reader keeps the last
// number, and one very long line, which read_lines must cut without treating the remainder as a
// new line.
TEST(QapRexecErr, HugeFilesAreReadInBoundedLines) {
  // Ten thousand numbers: the last counts.
  std::string many;
  for (int i = 1; i <= 10000; ++i) many += "-" + std::to_string(i) + "\n";
  act::ErrReader r;
  act::read_err(many, &r);
  EXPECT_EQ(r.number(), -10000);

  // A line of 3 MB through the file reader: its first 1023 bytes, and the
  // rest is no line of its own.
  qortest::TempDir tmp;
  std::string path = (tmp.path() / "Rexec.err").string();
  {
    std::ofstream out(path, std::ios::binary);
    // 3145728 "x" come first and "-77" last on the same line. If the bytes beyond the cut were
    // taken as further lines, they would raise the count above three. Binary mode keeps the feeds
    // single bytes on Windows too.
    out << std::string(3u << 20, 'x') << "-77" << "\n-2\nQAP_OK";
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<std::pair<std::size_t, bool>> lines;
  // Records the length of each line and whether its line feed was seen. Returning true asks for
  // the next line.
  act::read_lines(f, [&](std::string_view line, bool ended) {
    lines.emplace_back(line.size(), ended);
    return true;
  });
  // Closed ahead of the assertions, since a failing ASSERT leaves the test at once and would leave
  // the file open.
  std::fclose(f);
  ASSERT_EQ(lines.size(), 3u);
  // The cut line still reports its end as seen, because its line feed was found after the dropped
  // bytes.
  EXPECT_EQ(lines[0], std::make_pair(act::kLineMax, true));
  EXPECT_EQ(lines[1], std::make_pair(std::size_t{2}, true));
  // "QAP_OK" is 6 bytes without a feed, so the flag is false. This is the flag that lets a reader
  // tell a complete marker from one whose writing was broken off.
  EXPECT_EQ(lines[2], std::make_pair(std::size_t{6}, false));
}

// ---- qor_vars

TEST(QapPrefix, TakesTheEnvironmentsAssignments) {
  // "want" is the whole prefix for the base path "/opt/q". Each kept assignment ends with one
  // blank, so that they can stand in front of a command. The three library path variables are put
  // behind the value they already have on the target, with both parts quoted; the match is on the
  // whole name, so LIBPATHX is copied like any other.
  struct Case {
    const char* name;
    std::string file;
    const char* want;
  } cases[] = {
      {"comments and empty lines", "# set up\n\n   \nA=1\n", "A=1 "},
      {"no equals sign", "export A\nB=2\n", "B=2 "},
      {"window title", "TOLM_WIN_TITLE=x\nC=3\n", "C=3 "},
      {"LIBPATH", "LIBPATH=/x/lib\n", "LIBPATH=\"${LIBPATH}\":\"/x/lib\" "},
      {"SHLIB_PATH", "SHLIB_PATH=/y\n", "SHLIB_PATH=\"${SHLIB_PATH}\":\"/y\" "},
      {"LD_LIBRARY_PATH", "LD_LIBRARY_PATH=${QOR}/lib\n",
       "LD_LIBRARY_PATH=\"${LD_LIBRARY_PATH}\":\"/opt/q/lib\" "},
      {"QOR replaced", "QORBIN=${QOR}/bin:${QOR}/x\n", "QORBIN=/opt/q/bin:/opt/q/x "},
      {"trailing blanks and CR", "D=4  \r\n", "D=4 "},
      {"other names kept", "LIBPATHX=/z\n", "LIBPATHX=/z "},
  };
  for (const Case& c : cases) EXPECT_EQ(act::build_prefix(c.file, "/opt/q"), c.want) << c.name;
}

// Works out the size limit by arithmetic: a prefix must stay below 5117 bytes, counting the blank
// after each assignment. A line that would reach the limit is dropped whole and the reading goes
// on, so shorter lines behind it can still be taken.
TEST(QapPrefix, StaysBelowTheCap) {
  // Lines of 100 bytes with their blank: 51 fit below 5117 (5100 bytes),
  // the 52nd (5200) is left out, a short one after it still fits.
  std::string file;
  // "V", 96 letters and "=1" make 99 bytes, and the blank makes 100.
  for (int i = 0; i < 60; ++i) file += "V" + std::string(96, 'a') + "=1\n";
  std::string p = act::build_prefix(file + "S=1\n", "");
  EXPECT_EQ(p.size(), 5100u + 4u);
  EXPECT_EQ(p.substr(p.size() - 4), "S=1 ");
  // The edge: 5005 bytes, then a line that makes exactly 5116 is kept and
  // one that makes 5117 is not.
  std::string base;
  // "L0=" and 997 letters make 1000 bytes, 1001 with the blank; five of them give the 5005 below.
  // "E=" with 108 letters and a blank adds 111 and reaches 5116, while 109 letters would reach
  // 5117.
  for (int i = 0; i < 5; ++i) base += "L" + std::to_string(i) + "=" + std::string(997, 'b') + "\n";
  EXPECT_EQ(act::build_prefix(base, "").size(), 5005u);
  EXPECT_EQ(act::build_prefix(base + "E=" + std::string(108, 'e') + "\n", "").size(), 5116u);
  EXPECT_EQ(act::build_prefix(base + "E=" + std::string(109, 'e') + "\n", "").size(), 5005u);
  // Lines of 10 KB are cut at 1023 bytes before they count.
  std::string wide = "W=" + std::string(10240, 'c');
  // 1023 bytes are left of the line, and the blank after it makes 1024.
  EXPECT_EQ(act::build_prefix(wide + "\n", "").size(), 1024u);
  // "${QOR}" a thousand times: every one replaced after the cap.
  std::string many = "Q=";
  // 170 times 6 bytes and "Q=" make 1022, just under the line cut of 1023, so no "${QOR}" is cut
  // in half. Each becomes the 8 bytes of "/opt/qor".
  for (int i = 0; i < 170; ++i) many += "${QOR}";
  std::string out = act::build_prefix(many + "\n", "/opt/qor");
  EXPECT_EQ(out.find("${QOR}"), std::string::npos);
  EXPECT_EQ(out.size(), 2u + 170u * 8u + 1u);
  // A thousand "${QOR}" over six lines: the cap counts the replaced text,
  // so the prefix stays below it however long the base path is.
  std::string thousand;
  for (int l = 0; l < 6; ++l) {
    thousand += "Q" + std::to_string(l) + "=";
    // A line has 3 + 167 * 6 = 1005 bytes in the file, so it is not cut. Replaced by an 8-byte
    // path it has 3 + 1336 and a blank, 1340 in all: three lines make 4020, and a fourth would
    // make 5360, above the cap.
    for (int i = 0; i < 167; ++i) thousand += "${QOR}";
    thousand += "\n";
  }
  out = act::build_prefix(thousand + "S=1\n", "/opt/qor");
  EXPECT_EQ(out.size(), 3u * (3u + 167u * 8u + 1u) + 4u);  // three fit, then S=1
  EXPECT_EQ(out.substr(0, 11), "Q0=/opt/qor");
  EXPECT_EQ(out.substr(out.size() - 4), "S=1 ");
  // With a path of 200 bytes a single line grows to more than 33000 bytes, so all six are dropped
  // and the short one is left.
  EXPECT_EQ(act::build_prefix(thousand + "S=1\n", "/" + std::string(199, 'p')), "S=1 ");
}

// ---- disk.info

TEST(QapDiskInfo, SectionsAndEntries) {
  const std::string disk =
      "[GENERAL]\nName=x\n"
      "[portingset]\n"
      "LINUX:Global.qpk=/\n"
      "LINUX:ps_base.qpk=/lib\n"
      "no colon here\n"
      "\n"
      "LINUX:after_empty=/x\n"
      "[APPLFILES]\r\n"
      "appl1.qpk=/appl\r\n"
      "appl2=/a [b]\r\n"
      "after=/y\r\n";
  // The section name is matched in either case, and the platform in front of the colon is dropped
  // from each entry. The line without a colon gives no entry, and nothing behind the empty line is
  // returned.
  EXPECT_EQ(act::portingset_entries(disk), (Words{"Global.qpk=/", "ps_base.qpk=/lib"}));
  // The carriage returns are gone from the entry. The line with "[" in its value gives no entry,
  // nor does the line after it.
  EXPECT_EQ(act::applfiles_entries(disk), (Words{"appl1.qpk=/appl"}));
  std::string name;
  ASSERT_TRUE(act::global_archive_name(disk, &name));
  EXPECT_EQ(name, "Global.qpk");
  // An archive of that name under another section does not count; the search is tied to the
  // porting set's section.
  EXPECT_FALSE(act::global_archive_name("[APPLFILES]\nGlobal.qpk:x=/\n", &name));
  EXPECT_TRUE(act::portingset_entries("no sections at all\n").empty());
  std::string archive, target;
  act::split_entry("ps.qpk=/lib/x", &archive, &target);
  EXPECT_EQ(archive + "|" + target, "ps.qpk|/lib/x");
  // The target still holds "/lib/x" from the call before, so this also proves that an entry
  // without "=" empties it.
  act::split_entry("no_equals", &archive, &target);
  EXPECT_EQ(archive + "|" + target, "no_equals|");

  // Ten thousand entries must all come back: the list itself has no upper limit at this size.
  std::string big = "[PORTINGSET]\n";
  for (int i = 0; i < 10000; ++i) big += "P:a" + std::to_string(i) + "=/t\n";
  EXPECT_EQ(act::portingset_entries(big).size(), 10000u);
}

// ---- package combination lists

TEST(QapPaccLists, FixedColumnsAndCompanies) {
  // The columns are fixed: 8 characters for the combination, one separator of whatever kind, then
  // up to 30 for the description, with blanks at the end trimmed from both. In the first row the
  // 30 characters are "Standard package combination" and two blanks, so "xyz" lies outside and the
  // blanks are trimmed. A line that ends early gives empty parts.
  struct Case {
    std::string line;
    const char* comb;
    const char* desc;
  } cases[] = {
      {"STD     |Standard package combination  xyz\n", "STD", "Standard package combination"},
      {"ABCDEFGH Thirty characters of description!!beyond", "ABCDEFGH",
       "Thirty characters of descripti"},
      {"SHORT", "SHORT", ""},
      {"ABCDEFGH ", "ABCDEFGH", ""},
      {"", "", ""},
      {"ABCDEFGH x\r\n", "ABCDEFGH", "x"},
  };
  for (const Case& c : cases) {
    std::string comb, desc;
    act::parse_pacc_line(c.line, &comb, &desc);
    EXPECT_EQ(comb, c.comb) << c.line;
    EXPECT_EQ(desc, c.desc) << c.line;
  }
  std::string company, comb;
  act::parse_comppacc_line("100:STD  \n", &company, &comb);
  EXPECT_EQ(company + "|" + comb, "100|STD");
  // The combination from the call before, "STD", must be cleared when there is no colon.
  act::parse_comppacc_line("no colon", &company, &comb);
  EXPECT_EQ(company + "|" + comb, "no colon|");
}

// ---- program choice and command lines

TEST(QapShell, ProgramByFilesPresentAndRelease) {
  // With a release given, the plain shell of that release is used if present, otherwise the
  // "_inst" one, even if that was not found either. Without a release, a 6.2 program of either
  // kind is preferred to a 6.1 one, and qorshell_inst6.1 is the answer when nothing is present.
  struct Case {
    const char* rel;
    std::set<std::string> present;
    const char* want;
  } cases[] = {
      {"6.3", {"qorshell6.3"}, "qorshell6.3"},
      {"6.3", {}, "qorshell_inst6.3"},
      {"", {"qorshell6.2", "qorshell6.1"}, "qorshell6.2"},
      {"", {"qorshell_inst6.2", "qorshell6.1"}, "qorshell_inst6.2"},
      {"", {"qorshell6.1"}, "qorshell6.1"},
      {"", {"qorshell_inst6.1"}, "qorshell_inst6.1"},
      {"", {}, "qorshell_inst6.1"},
  };
  for (const Case& c : cases) {
    // Stands in for the look at the target's files, so the choice is tested without creating any.
    auto present = [&](const char* n) { return c.present.count(n) > 0; };
    EXPECT_EQ(act::unix_program(c.rel, present), c.want) << c.rel;
  }
  EXPECT_EQ(act::windows_program([](const char*) { return true; }), "ntqorshell.exe");
  EXPECT_EQ(act::windows_program([](const char*) { return false; }), "qorshell_inst.exe");
}

// Builds one command for both platforms, with the characters that quoting most easily gets wrong:
// a blank in the base path, and double quote, backslash, dollar, backtick and single quotes in an
// argument. SEP is the path separator of the target.
act::Command hostile_command(const std::string& base, const std::string& sep) {
  act::Command c;
  c.base = base;
  c.program = "qorshell6.2";
  c.params = act::shell_params(true, "PC 1");
  c.action = "InitAsm";
  // The last item ends in a backslash, which on Windows would escape a closing quote right behind
  // it unless it is doubled. The items are joined into one text, which must arrive as a single
  // word.
  c.args = act::join_args({"host", "pa\"ss\\ $x `id` 'q'", "end\\"});
  c.out_path = base + sep + "tmp" + sep + "Rexec.out";
  c.err_path = base + sep + "tmp" + sep + "Rexec.err";
  return c;
}

// Quotes the command for each platform, splits it again by that platform's own rules and compares
// the words. A value that is expanded, split or changed on the way shows up as a different word
// list.
TEST(QapShell, BothCommandLinesCarryEveryArgumentByteForByte) {
  act::Command w = hostile_command("C:\\qor env", "\\");
  w.program = "ntqorshell.exe";
  std::string wl = act::windows_command(w);
  EXPECT_EQ(wl.substr(0, 34), "\"C:\\qor env\\bin\\ntqorshell.exe\" -q");
  // w.args is expected as one word, equal to the joined text before quoting.
  EXPECT_EQ(qap::cmd::windows_split(wl),
            (Words{"C:\\qor env\\bin\\ntqorshell.exe", "-qor", "C:\\qor env", "-install",
                   "-server", "-set", "QAP_DEBUG=1", "-keeplog", "-set", "PACKAGE_COMB=PC 1",
                   "ottiexqap", "InitAsm", w.args, "C:\\qor env\\tmp\\Rexec.out",
                   "C:\\qor env\\tmp\\Rexec.err"}));

  act::Command u = hostile_command("/opt/qor env", "/");
  std::string prefix = "A=1 ";
  std::string ul = act::unix_command(prefix, u);
  EXPECT_EQ(ul.substr(0, 4), "A=1 ");
  // The prefix is cut off first: it stands unquoted so that the shell takes it as assignments, and
  // posix_words refuses "=" outside quotes. For the same reason "QAP_DEBUG=1" has to be quoted in
  // the command.
  auto words = qap_test::posix_words(ul.substr(4));
  ASSERT_TRUE(words) << ul;
  EXPECT_EQ(*words, (Words{"/opt/qor env/bin/qorshell6.2", "-qor", "/opt/qor env", "-install",
                           "-server", "-set", "QAP_DEBUG=1", "-keeplog", "-set",
                           "PACKAGE_COMB=PC 1", "ottiexqap", "InitAsm", u.args,
                           "/opt/qor env/tmp/Rexec.out", "/opt/qor env/tmp/Rexec.err"}));
  // The operator's own shell parameters stay words of their own.
  u.params.clear();
  // Unlike params, which are quoted one by one, this text goes into the command as it is, so its
  // blank separates two words. They follow "-server", which is word 4 counted from 0.
  u.extra_params = "-keeplog -x";
  words = qap_test::posix_words(act::unix_command("", u));
  ASSERT_TRUE(words);
  EXPECT_EQ(Words(words->begin() + 4, words->begin() + 7), (Words{"-server", "-keeplog", "-x"}));
}

TEST(QapShell, ArgumentListsOfTheActions) {
  auto ctx = std::make_unique<QapData>();
  // The memory is cleared first and the defaults are set on top, since QapInitInstInfo gives some
  // fields a value other than 0.
  std::memset(ctx.get(), 0, sizeof *ctx);
  QapInitInstInfo(ctx.get());
  QapData& c = *ctx;
  qap::copy_to(c.QorPath, "/opt/q");
  qap::copy_to(c.HostnameMAS, "mas");
  qap::copy_to(c.UserMAS, "umas");
  qap::copy_to(c.PasswdMAS, "pmas");
  qap::copy_to(c.QorPathMAS, "/opt/m");
  qap::copy_to(c.DbType, "ora");
  qap::copy_to(c.GroupID, "grp");
  qap::copy_to(c.ERPUser, "erp");
  qap::copy_to(c.Hostname, "h");
  qap::copy_to(c.User, "u");
  qap::copy_to(c.PlatformType, "LINUX");
  c.Maintenance = 7;
  c.DbOptionSet = 3;
  // Starts with one empty word and opens another at each separator, so empty items keep their
  // place and the indexes below stay right. The seventh item of the first list is such an empty
  // one.
  auto split = [](const std::string& s) {
    Words w(1);
    for (char ch : s) {
      if (ch == act::kArgSep)
        w.emplace_back();
      else
        w.back() += ch;
    }
    return w;
  };
  // With SetupType 2 and no porting set installed, item 5 is "0" although Maintenance is 7. With
  // SetupType 1 and the porting set installed, further down, the 7 is passed on. The last item
  // changes from "4" to "1" between the two.
  c.SetupType = 2;
  c.PortingSetInstalled = 0;
  EXPECT_EQ(split(act::init_environment_args(c)),
            (Words{"/opt/q", "mas", "umas", "pmas", "/opt/m", "0", "", "ora", "3", "grp", "0",
                   "erp", "4"}));
  c.SetupType = 1;
  c.PortingSetInstalled = 1;
  EXPECT_EQ(split(act::init_environment_args(c))[5], "7");
  EXPECT_EQ(split(act::init_environment_args(c))[12], "1");
  EXPECT_EQ(split(act::init_asm_args(c, "$1X$abc")), (Words{"h", "/opt/q", "u", "$1X$abc"}));

  // The wanted value is a sum: 1 for setup type 0, 4 for setup type 2, nothing for the other
  // types, and 2 more if the porting set is installed. Setup type 2 with the set installed gives 4
  // + 2 = 6.
  struct Flags {
    int setup, installed, want;
  } flags[] = {{0, 0, 1}, {2, 0, 4}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 3}, {2, 1, 6}, {1, 1, 2}};
  for (const Flags& f : flags) {
    c.SetupType = f.setup;
    c.PortingSetInstalled = f.installed;
    EXPECT_EQ(act::unpack_flags(c), f.want) << f.setup << "," << f.installed;
  }
  c.SetupType = 0;
  c.PortingSetInstalled = 0;
  // The last item is the unpack flag value, 1 for the two zeros set just above. The second item is
  // the "tmp" directory under QorPath, not TmpDir.
  EXPECT_EQ(split(act::unpack_files_args(c, "/opt/q/lib", "ps.qpk")),
            (Words{"/opt/q/lib", "/opt/q/tmp", "ps.qpk", "LINUX", "/opt/q", "1"}));
}

// ---- the info file

std::unique_ptr<QapData> fresh() {
  auto c = std::make_unique<QapData>();
  // Zeroing comes before the defaults, so that text fields are empty and terminated. The tests
  // below rely on defaults such as NProc 1, Location -1 and TolmVersion -1.
  std::memset(c.get(), 0, sizeof *c);
  QapInitInstInfo(c.get());
  return c;
}

// Fixes the written form of the info file: which keys appear, in which order, and that no password
// field reaches the text. All five passwords share the word "secret", so that one search covers
// them.
TEST(QapInfoFile, KeysInOrderWithoutPasswords) {
  auto c = fresh();
  qap::copy_to(c->Passwd, "secret-1");
  qap::copy_to(c->PasswdMAS, "secret-2");
  qap::copy_to(c->SuperUserPasswd, "secret-3");
  qap::copy_to(c->ASMLogin.Passwd, "secret-4");
  qap::copy_to(c->LogicServicePasswd, "secret-5");
  // The line break tries to smuggle in a second QorPath line; the writer must end the value at the
  // break.
  qap::copy_to(c->Environment, "ENV\nQorPath=/evil");
  std::string text = qap::info::write(*c, "k1,k2");
  EXPECT_EQ(text.find("secret"), std::string::npos);
  Words keys;
  qap::for_each_line(text, 2000, [&](std::string_view line) {
    // For a line without "=", find gives npos and the whole line is kept, so the closing empty
    // line yields an empty key.
    keys.emplace_back(line.substr(0, line.find('=')));
    return true;
  });
  // 61 keys of the main record, 11 of ASMLogin, then the selected keys and the empty line. It is
  // an ASSERT because the indexes up to 73 are used below.
  ASSERT_EQ(keys.size(), 61u + 11u + 2u);
  EXPECT_EQ(keys.front(), "Clan");
  EXPECT_EQ(keys[5], "Environment");
  EXPECT_EQ(keys[49], "SetupType");
  EXPECT_EQ(keys[60], "ErrorNr");
  EXPECT_EQ(keys[61], "ASMLogin.Location");
  EXPECT_EQ(keys[71], "ASMLogin.QorPath");
  EXPECT_EQ(keys[72], "GenParams.szSelectedKeys");
  EXPECT_EQ(keys[73], "");  // the closing empty line
  EXPECT_NE(text.find("\nEnvironment=ENV\n"), std::string::npos);
  EXPECT_NE(text.find("\nGenParams.szSelectedKeys=k1,k2\n\n"), std::string::npos);
  // A value's line break adds no line: QorPath is written once.
  EXPECT_EQ(text.find("QorPath=/evil"), std::string::npos);
}

// Writes a filled record and reads it into a new one. Fields that the reader takes must arrive,
// and those written just for information must still have their defaults, so a reader that starts
// taking more keys fails here.
TEST(QapInfoFile, RoundTripKeepsOnlyTheKeysReadBack) {
  auto src = fresh();
  qap::copy_to(src->Clan, "DE");
  src->FontSize = 12;
  qap::copy_to(src->Environment, "prod");
  qap::copy_to(src->QorPath, "/opt/q");
  qap::copy_to(src->QorRel, "6.2");
  qap::copy_to(src->CdDir, "D:\\");
  src->OSType = 3;
  src->InstallStatus = 500;
  src->Maintenance = 2;
  src->TolmVersion = 2;
  src->SetupType = 1;
  qap::copy_to(src->ASMLogin.Hostname, "asm");
  src->ASMLogin.OSType = 1;
  std::string text = qap::info::write(*src, "");
  auto back = fresh();
  qap::info::read(text, back.get());
  EXPECT_EQ(qap::text_of(back->Environment), "prod");
  EXPECT_EQ(qap::text_of(back->QorPath), "/opt/q");
  EXPECT_EQ(qap::text_of(back->QorRel), "6.2");
  // The unary plus passes a copied number to EXPECT_EQ, not a reference to the struct's field.
  EXPECT_EQ(+back->InstallStatus, 500);
  EXPECT_EQ(+back->Maintenance, 2);
  EXPECT_EQ(+back->TolmVersion, 2);
  EXPECT_EQ(+back->SetupType, 1);
  EXPECT_EQ(qap::text_of(back->ASMLogin.Hostname), "asm");
  EXPECT_EQ(+back->ASMLogin.OSType, 1);
  // Written but not read back.
  EXPECT_EQ(qap::text_of(back->Clan), "");
  EXPECT_EQ(+back->FontSize, 0);
  EXPECT_EQ(qap::text_of(back->CdDir), "");
  // The main record's OSType is not taken from the file, while ASMLogin.OSType above is.
  EXPECT_EQ(+back->OSType, 0);
}

// Covers the keys that set another field and the limits on values. TolmMAS writes SetupType, so of
// the two the later line wins. PreRegerApps=0 sets TolmVersion to 3, and PortingSetIs64Bit fills
// InstallableUnitIs64Bit, but neither overrides a value that was read before it.
TEST(QapInfoFile, SpecialRulesAndHostileLines) {
  struct Case {
    const char* name;
    std::string file;
    std::function<void(const QapData&)> check;
  } cases[] = {
      {"TolmMAS alone", "TolmMAS=1\n", [](const QapData& c) { EXPECT_EQ(+c.SetupType, 1); }},
      {"SetupType after TolmMAS", "TolmMAS=1\nSetupType=2\n",
       [](const QapData& c) { EXPECT_EQ(+c.SetupType, 2); }},
      {"TolmMAS after SetupType", "SetupType=2\nTolmMAS=0\n",
       [](const QapData& c) { EXPECT_EQ(+c.SetupType, 0); }},
      {"PreRegerApps 0 sets TolmVersion 3", "PreRegerApps=0\n",
       [](const QapData& c) {
         EXPECT_EQ(+c.PreRegerApps, 0);
         EXPECT_EQ(+c.TolmVersion, 3);
       }},
      {"PreRegerApps 1 leaves it", "PreRegerApps=1\n",
       [](const QapData& c) { EXPECT_EQ(+c.TolmVersion, -1); }},
      {"TolmVersion first wins", "TolmVersion=2\nPreRegerApps=0\n",
       [](const QapData& c) { EXPECT_EQ(+c.TolmVersion, 2); }},
      {"PortingSetIs64Bit", "PortingSetIs64Bit=1\n",
       [](const QapData& c) { EXPECT_EQ(+c.InstallableUnitIs64Bit, 1); }},
      {"PortingSetIs64Bit does not override", "InstallableUnitIs64Bit=2\nPortingSetIs64Bit=1\n",
       [](const QapData& c) { EXPECT_EQ(+c.InstallableUnitIs64Bit, 2); }},
      {"Environment trimmed and cut", "Environment=   " + std::string(80, 'e') + "  \n",
       [](const QapData& c) { EXPECT_EQ(qap::text_of(c.Environment), std::string(49, 'e')); }},
      {"QorRel cut", "QorRel=6.2.1\n", [](const QapData& c) { EXPECT_EQ(qap::text_of(c.QorRel), "6.2"); }},
      {"1000-character values cut", "LogicServiceAccount=" + std::string(1000, 'a') + "\n",
       [](const QapData& c) {
         // The line is 1020 bytes long, and its value is shortened to the 255 characters that the
         // field keeps.
         EXPECT_EQ(qap::text_of(c.LogicServiceAccount), std::string(255, 'a'));
       }},
      {"repeated keys: the last", "NProc=2\nNProc=5\n", [](const QapData& c) { EXPECT_EQ(+c.NProc, 5); }},
      {"no equals sign", "NProc\nQorPath /x\n",
       [](const QapData& c) {
         EXPECT_EQ(+c.NProc, 1);
         EXPECT_EQ(qap::text_of(c.QorPath), "");
       }},
      {"numbers out of range ignored", "NProc=99999999999\nInstallStatus=12abc\nMaintenance= 3 \n",
       [](const QapData& c) {
         // Eleven digits are refused and "12abc" is no number, so both fields keep their defaults.
         // " 3 " is valid because the blanks are trimmed before the number is read.
         EXPECT_EQ(+c.NProc, 1);
         EXPECT_EQ(+c.InstallStatus, 0);
         EXPECT_EQ(+c.Maintenance, 3);
       }},
      {"CR LF and value with equals", "QorPath=/a=b\r\n",
       [](const QapData& c) { EXPECT_EQ(qap::text_of(c.QorPath), "/a=b"); }},
      {"key compared exactly", "qorpath=/x\n QorPath=/y\n",
       [](const QapData& c) { EXPECT_EQ(qap::text_of(c.QorPath), ""); }},
  };
  for (const Case& c : cases) {
    auto r = fresh();
    qap::info::read(c.file, r.get());
    // The checks are separate functions that do not know their case, so the trace adds its name to
    // a failure.
    SCOPED_TRACE(c.name);
    c.check(*r);
  }
}

TEST(QapInfoFile, TakeoverRule) {
  struct Case {
    // Only the exact values count: 0 gives kind 20, 2000 and 4000 give 30, and the others here
    // give 10, including 3999 and -1.
    int status, kind;
  } cases[] = {{0, 20}, {2000, 30}, {4000, 30}, {500, 10}, {600, 10}, {-1, 10}, {3999, 10}};
  for (const Case& c : cases) EXPECT_EQ(qap::info::takeover_kind(c.status), c.kind) << c.status;

  auto server = fresh();
  server->Maintenance = 4;
  server->PortingSet = 9;
  server->Location = 2;
  server->InstallStatus = 500;
  qap::copy_to(server->DbType, "db");
  qap::copy_to(server->ASMLogin.User, "asmuser");
  // Kind 10 copies every field checked here, kind 20 none of them. Kind 30 takes Maintenance,
  // DbType and the ASM user but leaves PortingSet and Location at their defaults, 0 and -1.
  for (int kind : {10, 20, 30}) {
    auto c = fresh();
    // The info file holds no passwords, so a takeover must not replace the one already in memory.
    qap::copy_to(c->ASMLogin.Passwd, "keep");
    qap::info::take_over(kind, *server, c.get());
    SCOPED_TRACE(kind);
    EXPECT_EQ(+c->PortingSet, kind == 10 ? 9 : 0);
    EXPECT_EQ(+c->Location, kind == 10 ? 2 : -1);
    EXPECT_EQ(+c->Maintenance, kind == 20 ? 0 : 4);
    EXPECT_EQ(qap::text_of(c->DbType), kind == 20 ? "" : "db");
    EXPECT_EQ(qap::text_of(c->ASMLogin.User), kind == 20 ? "" : "asmuser");
    EXPECT_EQ(qap::text_of(c->ASMLogin.Passwd), "keep");
  }
}

// ---- library-wide lists

TEST(QapLists, SlotsServersAndDatabaseEntries) {
  auto c = fresh();
  // The lists belong to the library and not to the context, so they are set up here and freed at
  // the end; otherwise their entries would carry over into other tests.
  QapInitQapData(c.get());
  char buf[QAP_LIST_TEXT_MAX];
  EXPECT_EQ(QapSetSelectedKeys(0, "a,b", c.get()), 0);
  EXPECT_EQ(QapSetSelectedKeys(0, "", c.get()), 0);  // changes nothing
  EXPECT_EQ(QapGetSelectedKeys(0, buf, c.get()), 0);
  EXPECT_STREQ(buf, "a,b");
  EXPECT_EQ(QapGetSelectedKeys(1, buf, c.get()), 0);
  EXPECT_STREQ(buf, "");
  // A refused index is reported as -2170, and the error's text joins the index and the value,
  // "2,x".
  EXPECT_EQ(QapSetSelectedKeys(2, "x", c.get()), -1);
  EXPECT_EQ(+c->ErrorNr, -2170);
  char err[1024] = "";
  QapGetError(-2170, err, c.get());
  EXPECT_STREQ(err, "2,x");

  // Writing index 3 into an empty list makes it 4 long, with empty entries at 0 to 2. Entry 0 is
  // read back below as such a filler.
  EXPECT_EQ(QapSetFtpServerEx(3, "SFTP", "h3", "u3", "t3", "", 7, c.get()), 0);
  EXPECT_EQ(QapGetNumFtpServers(), 4);
  char kind[QAP_LIST_TEXT_MAX], host[QAP_LIST_TEXT_MAX], user[QAP_LIST_TEXT_MAX],
      t3[QAP_LIST_TEXT_MAX], t4[QAP_LIST_TEXT_MAX];
  int value = -1;
  EXPECT_EQ(QapGetFtpServerEx(0, kind, host, user, t3, t4, &value, c.get()), 0);
  EXPECT_STREQ(host, "");
  EXPECT_EQ(value, 0);
  // Empty texts leave what is stored, so the host stays "h3", while "x4" is taken. The value 9 is
  // ignored without a user, and the kind becomes "FTP" through this call.
  EXPECT_EQ(QapSetFtpServer(3, "", "", "", "x4", 9, c.get()), 0);  // no user: value kept
  EXPECT_EQ(QapGetFtpServerEx(3, kind, host, user, t3, t4, &value, c.get()), 0);
  EXPECT_STREQ(kind, "FTP");
  EXPECT_STREQ(host, "h3");
  EXPECT_STREQ(t4, "x4");
  EXPECT_EQ(value, 7);
  // The host buffer is also read by the failing call: its contents go into the error text. It must
  // therefore hold a terminated string before the call.
  std::strcpy(host, "probe");
  EXPECT_EQ(QapGetFtpServer(4, host, user, t3, t4, &value, c.get()), -1);
  QapGetError(-2170, err, c.get());
  EXPECT_STREQ(err, "4,probe");

  QapDBConfigData rec;
  // Filled with 0x55 so that an untouched record can be told from one that was zeroed.
  std::memset(&rec, 0x55, sizeof rec);
  EXPECT_EQ(QapGetDBConfigData(0, c.get(), &rec), 0);  // empty: nothing copied
  EXPECT_EQ(rec.ValueF, 0x55555555);
  EXPECT_EQ(QapSetDBConfigData(1, 2, 3, 4, 5, 6, "G", "H", "I", "J", 1, c.get()), 0);
  EXPECT_EQ(QapGetDBConfigData(1, c.get(), &rec), 0);
  EXPECT_STREQ(rec.TextI, "I");
  EXPECT_STREQ(rec.TextJ, "J");
  EXPECT_STREQ(rec.TextH, "H");
  EXPECT_STREQ(rec.TextG, "G");
  // The first six arguments go to ByteA, ByteB, ByteC, ValueD, ValueE and ValueF in turn; they are
  // listed here in another order, so a swap of two fields is caught.
  EXPECT_EQ((Words{std::to_string(rec.ValueF), std::to_string(rec.ValueE),
                   std::to_string(rec.ValueD), std::to_string(rec.ByteC),
                   std::to_string(rec.ByteA), std::to_string(rec.ByteB)}),
            (Words{"6", "5", "4", "3", "1", "2"}));
  // Pins the record's memory layout: a change of a field's order, size or packing moves one of
  // these numbers.
  EXPECT_EQ(offsetof(QapDBConfigData, ValueF), 520u);
  EXPECT_EQ(sizeof(QapDBConfigData), 1568u);
  EXPECT_EQ(QapGetDBConfigData(2, c.get(), &rec), -1);
  QapGetError(-2170, err, c.get());
  EXPECT_STREQ(err, "2,DBConfigData");

  QapFreeQapData(c.get());
  EXPECT_EQ(QapGetNumFtpServers(), 0);
  EXPECT_EQ(QapGetSelectedKeys(0, buf, c.get()), 0);
  EXPECT_STREQ(buf, "");
}

// ---- the steps on a target that is this computer

class LocalTarget : public ::testing::Test {
 public:
  // Gives the context this computer's own name as host, so that the steps work on a directory
  // below the temporary one. "env" plays the installation's base path, and TmpDir is its parent.
  void SetUp() override {
    ctx_ = fresh();
    QapInitQapData(ctx_.get());
    std::string name;
    unsigned long error = 0;
    ASSERT_TRUE(qap::sys::computer_name(&name, &error));
    qap::copy_to(ctx_->Hostname, name);
    qap::copy_to(ctx_->TmpDir, tmp_.path().string());
    fs::create_directories(tmp_.path() / "env");
    qap::copy_to(ctx_->QorPath, (tmp_.path() / "env").string());
    qap::copy_to(ctx_->ProductName, "Qor");
    qap::copy_to(ctx_->User, "inst");
  }
  // Empties the library-wide lists, which would otherwise outlive this test's context.
  void TearDown() override { QapFreeQapData(ctx_.get()); }
  qortest::TempDir tmp_;
  std::unique_ptr<QapData> ctx_;
};

TEST_F(LocalTarget, DirectoriesInOrderAndWithoutLabelsForSetupType2) {
  for (int setup : {0, 2}) {
    // The tree is removed between the rounds, or "labels" from setup type 0 would still be there
    // for setup type 2.
    fs::remove_all(tmp_.path() / "env");
    fs::create_directories(tmp_.path() / "env");
    ctx_->SetupType = setup;
    ASSERT_EQ(QapCreateInstallDirectories(ctx_.get()), 0);
    for (const char* d : {"lib/install", "lib/defaults", "lib/user", "log", "tmp", "proc",
                          "audit", "bin"})
      EXPECT_TRUE(fs::is_directory(tmp_.path() / "env" / d)) << d;
    EXPECT_EQ(fs::exists(tmp_.path() / "env" / "lib" / "labels"), setup != 2);
  }
  // A file where a directory belongs stops the tree with -303.
  fs::remove_all(tmp_.path() / "env");
  fs::create_directories(tmp_.path() / "env" / "lib");
  // The temporary stream writes and closes the file at the end of the statement. "lib/install" is
  // made before "lib/defaults" and "log" after it, so the checks below show where the work
  // stopped.
  std::ofstream(tmp_.path() / "env" / "lib" / "defaults") << "x";
  EXPECT_EQ(QapCreateInstallDirectories(ctx_.get()), -1);
  EXPECT_EQ(+ctx_->ErrorNr, -303);
  EXPECT_TRUE(fs::is_directory(tmp_.path() / "env" / "lib" / "install"));
  EXPECT_FALSE(fs::exists(tmp_.path() / "env" / "log"));
  qap::copy_to(ctx_->QorPath, "");
  EXPECT_EQ(QapCreateInstallDirectories(ctx_.get()), -1);
}

// Follows the info file through a whole cycle: saved on client and target, taken over by a second
// context, refused for another user, then missing. Each step builds on the files and fields left
// by the one before.
TEST_F(LocalTarget, ServerCopySavedAndTakenOver) {
  QapData* c = ctx_.get();
  // Needed first, as the server copy is written into lib/install.
  ASSERT_EQ(QapCreateInstallDirectories(c), 0);
  qap::copy_to(c->Passwd, "pw-never-written");
  c->InstallStatus = 600;
  c->Maintenance = 3;
  c->PortingSet = 5;
  c->TolmVersion = 3;
  c->SetupType = 1;
  qap::copy_to(c->DbType, "pg");
  QapSetSelectedKeys(0, "K1", c);
  // With 1 as its argument the call writes both copies. It also derives two fields: TolmVersion 3
  // gives PreRegerApps 0, and SetupType 1 gives TolmMAS 1.
  ASSERT_EQ(QapSaveInstInfo(1, c), 0);
  EXPECT_EQ(+c->PreRegerApps, 0);
  EXPECT_EQ(+c->TolmMAS, 1);
  fs::path client = tmp_.path() / "QorClient.info";
  fs::path server = tmp_.path() / "env" / "lib" / "install" / "QorServer.info";
  ASSERT_TRUE(fs::exists(client));
  ASSERT_TRUE(fs::exists(server));
  EXPECT_EQ(slurp(client).find("pw-never-written"), std::string::npos);

  // A later run on the same target takes over the server's state.
  auto later = fresh();
  std::memcpy(later->Hostname, c->Hostname, sizeof c->Hostname);
  std::memcpy(later->TmpDir, c->TmpDir, sizeof c->TmpDir);
  std::memcpy(later->QorPath, c->QorPath, sizeof c->QorPath);
  qap::copy_to(later->ProductName, "Qor");
  qap::copy_to(later->User, "inst");
  // The key list is shared by both contexts, so it is emptied here; "K1" below can then come just
  // from the server's file.
  QapFreeSelectedKeys(later.get());
  char user[321] = "";
  // The result is the kind of takeover: the saved status 600 gives 10, so PortingSet is copied as
  // well.
  EXPECT_EQ(QapGetInstInfoFromServer(user, later.get()), 10);
  EXPECT_EQ(+later->InstallStatus, 600);
  EXPECT_EQ(+later->PortingSet, 5);
  EXPECT_EQ(+later->Maintenance, 3);
  EXPECT_EQ(qap::text_of(later->DbType), "pg");
  char keys[QAP_LIST_TEXT_MAX];
  QapGetSelectedKeys(0, keys, later.get());
  EXPECT_STREQ(keys, "K1");

  // Another user's copy: -1423 and the server's user handed back.
  qap::copy_to(later->User, "other");
  EXPECT_EQ(QapGetInstInfoFromServer(user, later.get()), -1);
  EXPECT_EQ(+later->ErrorNr, -1423);
  EXPECT_STREQ(user, "inst");
  char err[1024] = "";
  QapGetError(-1423, err, later.get());
  EXPECT_STREQ(err, "inst,other");
  later->OSType = 1;  // a Windows target does not compare users
  EXPECT_EQ(QapGetInstInfoFromServer(user, later.get()), 10);

  // No server copy: -1802.
  fs::remove(server);
  EXPECT_EQ(QapGetInstInfoFromServer(user, later.get()), -1);
  EXPECT_EQ(+later->ErrorNr, -1802);

  // The installed-units list goes to the install directory and back.
  std::ofstream(tmp_.path() / "ExistingIUs.info") << "iu1\niu2\n";
  EXPECT_EQ(QapPutExistingIUs(c), 0);
  fs::path kept = tmp_.path() / "env" / "lib" / "install" / "ExistingIUs.info";
  EXPECT_TRUE(fs::exists(kept));
  // With the source gone, the copy found afterwards must have been fetched from the install
  // directory.
  fs::remove(tmp_.path() / "ExistingIUs.info");
  EXPECT_EQ(QapGetExistingIUs(c), 0);
  EXPECT_EQ(slurp(tmp_.path() / "ExistingIUs.info"), slurp(kept));
  fs::remove(kept);
  fs::remove(tmp_.path() / "ExistingIUs.info");
  // A list that exists on neither side is no error: the call gives 0 and creates no file.
  EXPECT_EQ(QapGetExistingIUs(c), 0);
  EXPECT_FALSE(fs::exists(tmp_.path() / "ExistingIUs.info"));
}

TEST_F(LocalTarget, InfoFileReadersOnMissingFiles) {
  auto r = fresh();
  // A missing info file counts as nothing to read and gives 0, so a caller cannot tell it from an
  // empty one by the result.
  EXPECT_EQ(QapGetInstInfo((tmp_.path() / "none.info").string().c_str(), r.get()), 0);
  EXPECT_EQ(QapGetSelectedKeysFromFile((tmp_.path() / "none.info").string().c_str(), 0,
                                       ctx_.get()),
            0);
  // A client file that cannot be created: -700.
  qap::copy_to(ctx_->TmpDir, (tmp_.path() / "missing" / "dir").string());
  EXPECT_EQ(QapSaveInstInfo(0, ctx_.get()), -1);
  EXPECT_EQ(+ctx_->ErrorNr, -700);
}

// Derives the state of an installation from its directories. Without "tools", status 0 becomes
// 4000 and SetupType 0; with it, SetupType becomes 1 and the application set counts as installed.
// A status that is already set, like 500, is kept.
TEST_F(LocalTarget, PreRegerVersionAndNewInstallation) {
  QapData* c = ctx_.get();
  c->InstallStatus = 0;
  EXPECT_EQ(QapUpdateInstallInfoForPreRegerVersion(c), 0);
  EXPECT_EQ(+c->InstallStatus, 4000);
  EXPECT_EQ(+c->PortingSetInstalled, 1);
  EXPECT_EQ(+c->SetupType, 0);
  fs::create_directories(tmp_.path() / "env" / "tools");
  c->InstallStatus = 500;
  EXPECT_EQ(QapUpdateInstallInfoForPreRegerVersion(c), 0);
  EXPECT_EQ(+c->InstallStatus, 500);
  EXPECT_EQ(+c->SetupType, 1);
  EXPECT_EQ(+c->ApplSetInstalled, 1);
  c->Maintenance = 2;
  EXPECT_EQ(QapUpdateInstallInfoForNewInstallation(c), 0);
  // Status 500 and Maintenance 2 were set before the call, so the sum drops to 0 when the four
  // fields are reset.
  EXPECT_EQ(+c->InstallStatus + c->PortingSetInstalled + c->ApplSetInstalled + c->Maintenance, 0);
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

namespace {
// The host finds the block cipher among qap.dll's exports.
TEST(QapExports, BlockCipherRoundTrip) {
  HMODULE dll = LoadLibraryA("qap.dll");
  ASSERT_TRUE(dll);
  using Enc = int (*)(const char*, char*, int, const char*);
  auto enc = reinterpret_cast<Enc>(reinterpret_cast<void*>(GetProcAddress(dll, "BlockCipherEncrypt")));
  auto dec = reinterpret_cast<Enc>(reinterpret_cast<void*>(GetProcAddress(dll, "BlockCipherDecrypt")));
  ASSERT_TRUE(enc && dec);
  const std::string key(64, 'A');
  char hex[200] = "", plain[100] = "";
  // Returns the length written, 32 for these 11 characters; the way back returns the plain length,
  // 11.
  EXPECT_EQ(enc("secret text", hex, sizeof hex, key.c_str()), 32);
  EXPECT_EQ(dec(hex, plain, sizeof plain, key.c_str()), 11);
  EXPECT_STREQ(plain, "secret text");
  // A key of the wrong length is refused with -1.
  EXPECT_EQ(enc("x", hex, sizeof hex, "short"), -1);
  // The two function pointers point into the library and must not be called after this.
  FreeLibrary(dll);
}
}  // namespace
#endif
