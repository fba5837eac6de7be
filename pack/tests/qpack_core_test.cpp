// The parts of qpack that need no files: the option-table parser, the
// archive reader over memory, the path rules of unpacking and selection,
// and the leading directory entries of packing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "al_arg.h"
#include "qortest.h"
#include "qpk_format.h"

namespace {

// ---- option-table parser ----

struct Targets {
  char c = 0;
  short s = 0;
  unsigned short us = 0;
  int i = 0;
  unsigned u = 0;
  long l = 0;
  unsigned long ul = 0;
  // Room for seven characters and the NUL: "seven!!" just fits, "eight!!!" is one too long.
  char text[8] = {};
  const char* ptr = nullptr;
  std::uint32_t flags = 0;
};
// kTable holds the addresses of these fields, so a parse has to store into this one object;
// parse() resets it by assignment, which leaves the addresses valid.
Targets g_t;
std::string g_called;
int record(const char* arg) {
  g_called += arg ? arg : "<none>";
  g_called += ";";
  return 0;
}

// The last number is the buffer size for a text and the bit to set for a flag. Bits 1 and 4
// differ, so "-a" and "-b" together leave 5 and neither hides the other.
const ArgRow kTable[] = {
    {"c", ARG_CHAR, &g_t.c, 0},
    {"s", ARG_SHORT, &g_t.s, 0},
    {"us", ARG_USHORT, &g_t.us, 0},
    {"i", ARG_INT, &g_t.i, 0},
    {"u", ARG_UINT, &g_t.u, 0},
    {"l", ARG_LONG, &g_t.l, 0},
    {"ul", ARG_ULONG, &g_t.ul, 0},
    {"t", ARG_TEXT, g_t.text, sizeof g_t.text},
    {"p", ARG_POINTER, &g_t.ptr, 0},
    {"a", ARG_FLAG, &g_t.flags, 1},
    {"b", ARG_FLAG, &g_t.flags, 4},
    {"go", ARG_CALL, reinterpret_cast<void*>(&record), 0},
    {"with", ARG_CALL_WITH, reinterpret_cast<void*>(&record), 0},
    {nullptr, 0, nullptr, 0},
};

// The arguments of the last parse; pointer options point into them.
std::vector<std::string> g_args;

// Runs the parser on ARGS with a program name put in front, after clearing what the last run
// stored. The result is the index of the first argument that is not an option, or an error code.
int parse(std::vector<std::string> args) {
  g_t = Targets{};
  g_called.clear();
  g_args = std::move(args);
  // Inserted before the pointers are collected: adding an element later could move the strings and
  // leave argv pointing at the old places.
  g_args.insert(g_args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : g_args) argv.push_back(a.data());
  return arg_parse(static_cast<int>(argv.size()), argv.data(), kTable);
}

TEST(QpackArgTest, KindsStoreTheirValues) {
  // The program name is index 0, so "rest", the 24th string here, is index 24: the first one no
  // option took.
  ASSERT_EQ(parse({"-c", "xyz",        "-s", "-12", "-us", "65535", "-i",  "-2147483648",
                   "-u", "4294967295", "-l", "77",  "-ul", "78",    "-t",  "seven!!",
                   "-p", "here",       "-a", "-b",  "-go", "-with", "arg", "rest"}),
            24);
  // A character option keeps only the first character of its argument, "xyz".
  EXPECT_EQ(g_t.c, 'x');
  EXPECT_EQ(g_t.s, -12);
  EXPECT_EQ(g_t.us, 65535);
  EXPECT_EQ(g_t.i, INT32_MIN);
  EXPECT_EQ(g_t.u, 4294967295u);
  EXPECT_EQ(g_t.l, 77);
  EXPECT_EQ(g_t.ul, 78ul);
  EXPECT_STREQ(g_t.text, "seven!!");
  EXPECT_STREQ(g_t.ptr, "here");
  EXPECT_EQ(g_t.flags, 5u);
  // "-go" is called without an argument and leaves "arg" alone; "-with" takes the argument after
  // it.
  EXPECT_EQ(g_called, "<none>;arg;");
}

TEST(QpackArgTest, Errors) {
  const std::vector<std::vector<std::string>> rows = {
      {"-unknown"},
      {"-C", "x"},      // names are case-sensitive
      {"-i"},           // argument expected
      {"-u", "-5"},     // unsigned kinds take no leading minus
      {"-t", "-x"},     // nor do texts
      {"-i", "12abc"},  // characters after the number
      {"-s", "40000"},  // beyond 16 bits
      {"-us", "65536"},
      {"-u", "4294967296"},
      {"-t", "eight!!!"},    // longer than the buffer
      {"-set", "NOEQUALS"},  // VAR=VALUE expected
      {"-set", "=value"},
      {"-set", "Q=\"open", "and"},  // quote never closed
  };
  // Every row must give ARG_ERROR. The last one takes "and" while it looks for the closing quote
  // and then runs out of arguments.
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0] + " " + (row.size() > 1 ? row[1] : ""));
    EXPECT_EQ(parse(row), ARG_ERROR);
  }
}

TEST(QpackArgTest, OptionsEnd) {
  // Index 2 is "file": the first argument that is no option ends the parse, so "-b" is not read
  // and the flags stay 1.
  EXPECT_EQ(parse({"-a", "file", "-b"}), 2);
  EXPECT_EQ(g_t.flags, 1u);
  // The "--" is itself consumed, so the result is the index after it, 3, although an option name
  // stands there.
  EXPECT_EQ(parse({"-a", "--", "-b"}), 3);
  EXPECT_EQ(parse({}), 1);
}

TEST(QpackArgTest, SetVariables) {
  // kTable has no row for "-set"; the parser handles it on its own and puts the variable into the
  // process environment, where getenv finds it.
  EXPECT_EQ(parse({"-set", "QPK_TEST_A=plain"}), 3);
  EXPECT_STREQ(std::getenv("QPK_TEST_A"), "plain");
  // A quoted value takes the following arguments up to the closing quote;
  // what follows that quote goes.
  EXPECT_EQ(parse({"-set", "QPK_TEST_B=\"two", "words\"tail", "-a"}), 5);
  // The two arguments are joined by one blank. Both count as consumed, so "-a" after them is still
  // read and the parse ends at 5.
  EXPECT_STREQ(std::getenv("QPK_TEST_B"), "two words");
  EXPECT_EQ(g_t.flags, 1u);
  EXPECT_EQ(parse({"-set", "QPK_TEST_C='single'"}), 3);
  EXPECT_STREQ(std::getenv("QPK_TEST_C"), "single");
  // Only the first equals sign splits name from value; later ones belong to the value.
  EXPECT_EQ(parse({"-set", "QPK_TEST_D=a=b"}), 3);
  EXPECT_STREQ(std::getenv("QPK_TEST_D"), "a=b");
}

TEST(QpackArgTest, ProtectedVariables) {
  for (const char* a : {"IPC_BOOT_USER=root", "qor_user_sso_context_login=x"}) {
    SCOPED_TRACE(a);
    // Refusal has its own code, distinct from ARG_ERROR, so a caller can tell a protected name
    // from a malformed option.
    EXPECT_EQ(parse({"-set", a}), ARG_PROTECTED);
  }
  // The refusal must come before the variable is stored, not after.
  EXPECT_EQ(std::getenv("IPC_BOOT_USER"), nullptr);
  // The check takes a bare name as well as a NAME=VALUE text, and compares the whole name: one
  // more letter, as in the next line, makes it another variable.
  EXPECT_EQ(arg_is_protected_var("IPC_BOOT_USER"), 1);
  EXPECT_EQ(arg_is_protected_var("IPC_BOOT_USERS=1"), 0);
  EXPECT_EQ(arg_is_protected_var("QOR=1"), 0);
}

// ---- the archive reader ----

struct Read {
  // Has no default because read_archive sets it on every path; the fields below keep theirs when
  // the header fails.
  int header;
  int version = 0;
  std::uint64_t count = 0;
  std::vector<QpkEntry> entries;
  // The result of the last read_entry or copy_data, QPK_READ_OK when no entry was tried.
  int last = QPK_READ_OK;
};

// Reads TEXT as an archive: the header, then entries (skipping file data)
// until one fails or the header's count is reached as the format counts.
Read read_archive(const std::string& text) {
  std::string copy = text;
  STREAM* s = smemopen(copy.data(), static_cast<long>(copy.size()), "rb");
  QpkReader r(s, copy.size());
  Read out;
  std::uint64_t total = 0;
  out.header = r.read_header(&out.version, &total, &out.count);
  if (out.header == QPK_READ_OK) {
    for (std::uint64_t counted = 0; counted < out.count;) {
      QpkEntry e;
      out.last = r.read_entry(&e);
      if (out.last != QPK_READ_OK) break;
      // The data has to be passed over before the next read_entry, which would otherwise take file
      // bytes for a path line.
      if (e.type == QPK_FILE) out.last = r.copy_data(e.size, nullptr);
      if (out.last != QPK_READ_OK) break;
      // In version 1 a directory or link is kept but does not advance the count, so the loop goes
      // on until enough files were seen.
      if (out.version == 2 || e.type == QPK_FILE) ++counted;
      out.entries.push_back(e);
    }
  }
  sclose(s);
  return out;
}

TEST(QpackReaderTest, Versions) {
  Read v2 = read_archive(
      "2\n5\n3\nd\n0\n1\nd/f  \n5\n2\nhello"
      "l\n0\n3\n/etc/x\n");
  ASSERT_EQ(v2.header, QPK_READ_OK);
  ASSERT_EQ(v2.entries.size(), 3u);
  EXPECT_EQ(v2.entries[1].path, "d/f");  // trailing blanks go
  EXPECT_EQ(v2.entries[1].size, 5u);
  EXPECT_EQ(v2.entries[2].type, QPK_LINK);
  EXPECT_EQ(v2.entries[2].target, "/etc/x");
  // Version 1 counts only the files.
  Read v1 = read_archive("1\n2\n1\nd\n0\n1\nd/e\n0\n1\nd/f\n2\n2\nhi");
  ASSERT_EQ(v1.header, QPK_READ_OK);
  // The header's count is 1, yet three entries are read: "d" and "d/e" are directories and do not
  // count, and "d/f" is the one file that ends the loop.
  EXPECT_EQ(v1.entries.size(), 3u);
  EXPECT_EQ(v1.last, QPK_READ_OK);
}

TEST(QpackReaderTest, DamagedArchives) {
  // 260 characters, one above the limit; the row that drops the first character has exactly the
  // 259 allowed.
  const std::string long_path(QPK_PATH_MAX + 1, 'a');
  struct Row {
    const char* what;
    std::string text;
    int header;
    int entry;
  };
  // Some rows turn on the count check of six bytes per entry. "count above what remains" leaves 4
  // bytes, and 4 / 6 is 0, so a count of 1 fails in the header. "missing size" leaves 12 bytes, so
  // its count of 2 passes; the second entry then takes "xxxxxx" as its path and finds no size
  // line.
  const std::vector<Row> rows = {
      {"version 3", "3\n0\n1\nd\n0\n1\n", QPK_READ_FORMAT, 0},
      {"version text", "two\n0\n1\nd\n0\n1\n", QPK_READ_FORMAT, 0},
      {"empty", "", QPK_READ_SHORT, 0},
      {"no count", "2\n0\n", QPK_READ_SHORT, 0},
      {"count 0", "2\n0\n0\n", QPK_READ_FORMAT, 0},
      {"count beyond the data", "2\n0\n99999999\nd\n0\n1\n", QPK_READ_FORMAT, 0},
      {"count too large", "2\n0\n99999999999999999999\n", QPK_READ_FORMAT, 0},
      {"long header line", "2\n" + std::string(200, '1') + "\n1\nd\n0\n1\n", QPK_READ_FORMAT, 0},
      {"type 4", "2\n0\n1\nd\n0\n4\n", QPK_READ_OK, QPK_READ_FORMAT},
      {"type 0", "2\n0\n1\nd\n0\n0\n", QPK_READ_OK, QPK_READ_FORMAT},
      {"negative size", "2\n0\n1\nd\n-1\n2\n", QPK_READ_OK, QPK_READ_FORMAT},
      {"path too long", "2\n0\n1\n" + long_path + "\n0\n1\n", QPK_READ_OK, QPK_READ_FORMAT},
      {"path of the most", "2\n0\n1\n" + long_path.substr(1) + "\n0\n1\n", QPK_READ_OK,
       QPK_READ_OK},
      {"count above what remains", "2\n0\n1\nd\n0\n", QPK_READ_FORMAT, 0},
      {"missing size", "2\n0\n2\nd\n0\n1\nxxxxxx", QPK_READ_OK, QPK_READ_SHORT},
      {"size beyond the end", "2\n9\n1\nf\n9\n2\nabc", QPK_READ_OK, QPK_READ_SHORT},
      {"huge size", "2\n9\n1\nf\n9999999999999999999\n2\nabc", QPK_READ_OK, QPK_READ_SHORT},
      {"size of 20 digits", "2\n9\n1\nf\n18446744073709551615\n2\nabc", QPK_READ_OK,
       QPK_READ_FORMAT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Read r = read_archive(row.text);
    EXPECT_EQ(r.header, row.header);
    // After a failed header no entry is read and r.last says nothing, so it is compared only when
    // the header was good.
    if (row.header == QPK_READ_OK) {
      EXPECT_EQ(r.last, row.entry);
    }
  }
}

// ---- paths ----

TEST(QpackPathTest, SafePaths) {
  // Dots alone do not refuse a path: "..a/b" has no part that is exactly "..". "C:x" is refused
  // for its colon even though no separator follows.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"a", true},          {"a/b/c.txt", true}, {"./a", true},
      {"a\\b", true},       {"a..b", true},      {"..a/b", true},
      {"", false},          {"..", false},       {"../x", false},
      {"a/../../x", false}, {"a\\..\\x", false}, {"a/..", false},
      {"/etc/x", false},    {"\\x", false},      {"\\\\host\\s\\x", false},
      {"C:x", false},       {"c:\\w\\x", false}, {"//host/x", false},
  };
  for (const auto& [path, safe] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(qpk_safe_path(path), safe);
  }
}

TEST(QpackPathTest, Selection) {
  struct Row {
    const char* pattern;
    const char* path;
    bool match;
    const char* shortened;
  };
  const Row rows[] = {
      {"lib", "lib", true, "lib"},
      {"lib", "lib/x.dll", true, "lib\\x.dll"},
      {"lib", "lib\\sub\\y", true, "lib\\sub\\y"},
      {"lib", "library", false, "library"},
      {"lib", "libx/y", false, "libx\\y"},
      {"./lib", "./lib/x", true, "lib\\x"},
      {".\\\\lib\\\\", "lib/x", true, "lib\\x"},
      {"lib/", "lib", true, "lib"},
      {"Lib", "lib/x", false, "lib\\x"},  // case-sensitive
      {"", "any/thing", true, "any\\thing"},
      {"a/b", "a/bc", false, "a\\bc"},
      {"a/b", "a/b/c", true, "a\\b\\c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.path);
    std::string shortened;
    EXPECT_EQ(qpk_matches(row.pattern, row.path, &shortened), row.match);
    // Checked for rows that do not match too, since the shortened path is stored before the
    // comparison.
    EXPECT_EQ(shortened, row.shortened);
  }
}

TEST(QpackPathTest, LeadingDirectories) {
  using V = std::vector<std::string>;
  // The last part, the file itself, is never listed, and each parent comes before what lies under
  // it.
  EXPECT_EQ(qpk_leading_dirs("a/b/c.txt"), (V{"a", "a/b"}));
  EXPECT_EQ(qpk_leading_dirs("./a/b.txt"), (V{"./a"}));
  EXPECT_EQ(qpk_leading_dirs("../a/b.txt"), (V{"../a"}));
  EXPECT_EQ(qpk_leading_dirs("a\\b\\c"), (V{"a", "a\\b"}));
  EXPECT_EQ(qpk_leading_dirs("file"), V{});
  EXPECT_EQ(qpk_leading_dirs("./file"), V{});
}

TEST(QpackParseTest, Numbers) {
  std::uint64_t v = 0;
  EXPECT_TRUE(qpk_parse_unsigned("0", &v));
  EXPECT_TRUE(qpk_parse_unsigned("1234567890123456789", &v));
  EXPECT_EQ(v, 1234567890123456789ull);
  // The last text has 20 digits and is refused for its length alone, although its value would
  // still fit 64 bits.
  for (const char* bad : {"", "-1", "+1", "1 ", " 1", "0x10", "12345678901234567890"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(qpk_parse_unsigned(bad, &v));
  }
}

}  // namespace
