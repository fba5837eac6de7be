// Bidirectional reordering in Hebrew and Arabic fixture locales: the range
// tables and their choice, golden reorderings written from the algorithm's
// rules, the plain and the older reversal, the escape-sequence recogniser,
// the mirror list and the readable trace output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_stream.h"
#include "al_trace.h"
#include "qortest.h"
#include "xcs.h"
#include "xcs_bidi.h"
#include "xcs_test_util.h"

namespace {

using xcstest::CaptureErrors;

// The fixture root: the locales of the tests.
class Locales : public testing::Environment {
 public:
  // Runs once before the tests. The locale file is written and the root set before XCSinitialize,
  // and the tests then choose these locales by name.
  void SetUp() override {
    dir_ = new qortest::TempDir;
    std::filesystem::create_directories(dir_->path() / "lib");
    // The ninth field after the set name and NULL is the BIDI flag. he_nobidi leaves it out,
    // he_wide adds an internal factor of 4, and en_US sets it for a Latin set, so the choice of
    // the range table can be tested on each condition alone.
    std::ofstream(dir_->path() / "lib/xcs_locale6.2", std::ios::binary)
        << "he_IL: ISO88598, NULL, 0,0,0,0, 0,0,0,0, 1\n"
           "ar_SA: ISO88596, NULL, 0,0,0,0, 0,0,0,0, 1\n"
           "he_nobidi: ISO88598, NULL\n"
           "he_wide: ISO88598, NULL, 0,0,0,0, 0,0,0,0, 1, 4, 4\n"
           "en_US: ISO88591, NULL, 0,0,0,0, 0,0,0,0, 1\n";
    set_qor_root(dir_->path().string().c_str());
    CaptureErrors errors;
    ASSERT_EQ(XCSinitialize(nullptr), 0);
  }
  void TearDown() override { delete dir_; }

 private:
  // Made in SetUp, as g_env is constructed before main runs. Deleting it while still null does
  // nothing.
  qortest::TempDir* dir_ = nullptr;
};
// GoogleTest owns the environment and deletes it; the variable exists to run the registration
// during static initialisation.
[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new Locales);

// The test notation: capital letters stand for the Hebrew letters 0xE0
// (alef) and up, everything else for itself.
std::string heb(const std::string& text) {
  // C becomes 0xE2 and Z becomes 0xF9. The last Hebrew letter, 0xFA, has no capital, so tests that
  // need it write the byte.
  std::string out;
  for (char c : text) out += c >= 'A' && c <= 'Z' ? static_cast<char>(0xE0 + (c - 'A')) : c;
  return out;
}
std::string unheb(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Undoes heb byte by byte. It knows nothing of escaped characters and would turn the last byte
    // of 9B 30 21 E0 into A, so results with such letters are compared without it.
    auto u = static_cast<unsigned char>(c);
    out += u >= 0xE0 && u <= 0xF9 ? static_cast<char>('A' + (u - 0xE0)) : c;
  }
  return out;
}

std::string reorder(const std::string& text, long id = 1) {
  // The filler makes a missing NUL visible: the length found by strlen would then differ from the
  // returned one.
  std::string out(text.size() + 1, '\x7F');
  int n = XCSbidi_reverse_xcsmbs(out.data(), text.c_str(), id, -1);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out.c_str())));
  return out.c_str();
}

class Bidi : public testing::Test {
 protected:
  // Locale and mirror list are process-wide; resetting both to their defaults keeps one test from
  // changing the next.
  void TearDown() override {
    CaptureErrors errors;
    XCSsetlocale(nullptr, nullptr);
    XCSset_mirror_pairs(nullptr);
  }
  // A failed ASSERT leaves this function but not the test that called it, which would run on in
  // the former locale.
  static void use(const char* locale) {
    CaptureErrors errors;
    ASSERT_EQ(XCSsetlocale(locale, nullptr), 0) << locale;
  }
};

TEST_F(Bidi, RangeTablesAndTheirChoice) {
  struct Case {
    const char* locale;  // null: the default locale
    // An escaped character is one 32-bit number with its first byte on top: 9B 30 21 E0 is
    // 0x9B3021E0.
    XcsWChar value;
    int category;
  };
  const Case cases[] = {
      {nullptr, 'a', XCS_BIDI_L},        {nullptr, 'Z', XCS_BIDI_L},
      {nullptr, '5', XCS_BIDI_EN},       {nullptr, '.', XCS_BIDI_ES},
      {nullptr, ',', XCS_BIDI_CS},       {nullptr, '%', XCS_BIDI_ET},
      {nullptr, ' ', XCS_BIDI_WS},       {nullptr, '\t', XCS_BIDI_SS},
      {nullptr, ';', XCS_BIDI_ON},       {nullptr, 0xE0, XCS_BIDI_L},
      {nullptr, 0xD7, XCS_BIDI_ON},      {nullptr, 0x9B3021E0, XCS_BIDI_R},
      {nullptr, 0x9B3021FA, XCS_BIDI_R}, {nullptr, 0x9B3021FB, XCS_BIDI_ON},
      {nullptr, 0x9B212121, XCS_BIDI_L}, {nullptr, 0x9BBC81E9, XCS_BIDI_ON},
      {"he_IL", 0xE0, XCS_BIDI_R},       {"he_IL", 0xFA, XCS_BIDI_R},
      {"he_IL", 0xDF, XCS_BIDI_L},       {"he_IL", 0xFB, XCS_BIDI_L},
      {"he_IL", 0xC5, XCS_BIDI_L},       {"ar_SA", 0xC0, XCS_BIDI_L},
      {"ar_SA", 0xC1, XCS_BIDI_R},       {"ar_SA", 0xD7, XCS_BIDI_R},
      {"ar_SA", 0xDB, XCS_BIDI_L},       {"ar_SA", 0xEB, XCS_BIDI_R},
      {"ar_SA", 0xF3, XCS_BIDI_L},       {"ar_SA", 0xE0, XCS_BIDI_R},
      {"he_nobidi", 0xE0, XCS_BIDI_L},  // no BIDI flag: the default table
      {"he_wide", 0xE0, XCS_BIDI_L},    // internal factor 4: the default table
      {"en_US", 0xE0, XCS_BIDI_L},      // BIDI flag, but a Latin set
  };
  for (const Case& c : cases) {
    // Set for each row, null included, so that no row depends on the one before it.
    use(c.locale);
    EXPECT_EQ(XCSbidi_category(c.value), c.category)
        << (c.locale ? c.locale : "default") << " " << std::hex << c.value;
  }
}

// Golden reorderings in the Hebrew locale, each worked out by hand from
// the rules: explicit level 1, the weak types, the neutrals, the implicit
// levels, then the reversal of runs from the highest level down.
TEST_F(Bidi, HebrewGolden) {
  use("he_IL");
  // Some literals below are split after a hex escape, because the escape would otherwise swallow
  // following characters that are hex digits, such as the 0 and B after \x1b.
  struct Case {
    const char* what;
    const char* in;
    const char* out;
  };
  // A12B shows the reversal by levels: the digits are on level 2 and the letters on level 1, so 12
  // is turned first (A21B) and then the whole text (B12A). Latin inside Hebrew is likewise turned
  // twice, and its brackets are mirrored twice and come out as they were. Escape sequences and
  // control functions divide the text into parts that are reordered separately, hence BA and DC on
  // their own sides of 8B.
  const Case cases[] = {
      {"letters", "AB", "BA"},
      {"digits keep their order", "A12B", "B12A"},
      {"decimal point between digits", "A1.5B", "B1.5A"},
      {"comma between digits", "A1,5B", "B1,5A"},
      {"separator not between digits", "A1.B", "B.1A"},
      {"terminator between digits", "A1%2B", "B1%2A"},
      {"terminator after digits, before a letter", "A 12%B", "B%12 A"},
      {"terminator before a segment separator", "A1%\tB", "B\t1%A"},
      {"latin word between", "AB cd EF", "FE cd BA"},
      {"brackets mirrored", "A(B)C", "C(B)A"},
      {"odd middle bracket unchanged", "A(B", "B(A"},
      {"bracket at the end", "AB(", ")BA"},
      {"latin with brackets reversed twice", "Ax(y)zB", "Bx(y)zA"},
      {"latin only", "ab (cd) 12", "ab (cd) 12"},
      {"escape sequence stays",
       "A\x1b"
       "0B",
       "A\x1b"
       "0B"},
      {"control function stays",
       "AB\x8b"
       "CD",
       "BA\x8b"
       "DC"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unheb(reorder(heb(c.in))), c.out) << c.what;
  // Escaped Hebrew letters are right-to-left in every table.
  EXPECT_EQ(reorder("a \x9b\x30\x21\xe0\x9b\x30\x21\xe1 b"),
            "b \x9b\x30\x21\xe1\x9b\x30\x21\xe0 a");
}

TEST_F(Bidi, ArabicGolden) {
  use("ar_SA");
  struct Case {
    const char* in;
    const char* out;
  };
  // The letters are raw bytes of the Arabic set, as the capital-letter notation covers Hebrew
  // alone.
  const Case cases[] = {
      {"\xc7\xc8", "\xc8\xc7"},
      {"\xc7\xc8 12 \xc9", "\xc9 12 \xc8\xc7"},
      {"\xc7(\xc8)\xc9", "\xc9(\xc8)\xc7"},
      {"\xc7 ab \xc8", "\xc8 ab \xc7"},
  };
  for (const Case& c : cases) EXPECT_EQ(reorder(c.in), c.out) << c.in;
}

TEST_F(Bidi, DefaultLocaleLeavesLatinAlone) { EXPECT_EQ(reorder("abc (d) 1.5"), "abc (d) 1.5"); }

TEST_F(Bidi, LongTextsAreCutAndTheRecordComesFromTheId) {
  use("he_IL");
  // The 100 characters past the maximum are dropped from the result without an error.
  std::string in(XCS_BIDI_MAX_CHARS + 100, 'a');
  EXPECT_EQ(reorder(in).size(), static_cast<std::size_t>(XCS_BIDI_MAX_CHARS));
  long id = mal_new_id(0, 0, nullptr, "bidi test");
  // The new id must differ from 1, the default of reorder, or the next call would not test an id
  // of its own.
  ASSERT_GT(id, 1);
  EXPECT_EQ(unheb(reorder(heb("AB"), id)), "BA");
  EXPECT_FALSE(mal_id_has_used(id)) << "the record is freed";
  mal_delete_id(id, "bidi test");
  char out[8];
  // The call fails with -1 but still copies the text unchanged, so the output buffer can be used.
  EXPECT_EQ(XCSbidi_reverse_xcsmbs(out, "xy", id, -1), -1) << "an id that is gone";
  EXPECT_STREQ(out, "xy");
}

TEST_F(Bidi, PhaseTrace) {
  use("he_IL");
  // The mask is process-wide. It is restored before the first ASSERT, so a failure cannot leave
  // tracing on for other tests.
  unsigned long mask = al_debug_mask();
  al_set_debug_mask(mask | XCS_TRACE_BIT);
  testing::internal::CaptureStderr();
  reorder(heb("A1"));
  std::string trace = testing::internal::GetCapturedStderr();
  // GoogleTest allows one capture of a stream at a time, so the first had to be collected before
  // this one starts.
  testing::internal::CaptureStderr();
  XCSbidi_init();
  std::string tables = testing::internal::GetCapturedStderr();
  al_set_debug_mask(mask);
  std::size_t at = 0;
  for (const char* label : {"\nbefore XCSbidi_reverse_xcsmbs\n", "after resolve_explicit_levels\n",
                            "resolve_weak_type: after change_euro_numbers\n",
                            "resolve_weak_type: after change_seperators\n",
                            "resolve_weak_type: after change_terminators\n",
                            "after resolve_weak_type\n", "after resolve_neutrals\n",
                            "after resolve_implicit_levels\n", "after reorder_resolved_levels\n",
                            "Input : \xe0"
                            "1\n",
                            "Output: 1\xe0\n", "after XCSbidi_reverse_xcsmbs\n"}) {
    // Each search begins just past the start of the previous label, so the labels must come in the
    // order of the phases, not merely be present.
    std::size_t found = trace.find(label, at);
    ASSERT_NE(found, std::string::npos) << label;
    at = found + 1;
  }
  // Categories and levels of the two characters, letter first: both begin on level 1, the level of
  // the right-to-left line.
  EXPECT_NE(trace.find("R  EN \n1 1 \n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("R  EN \n1 2 \n"), std::string::npos) << "the digit rises to 2";
  EXPECT_EQ(tables.rfind("Bidicategory for Default\nFrom: 00000009 to: 00000009 cat=SS\n", 0), 0u);
  EXPECT_NE(tables.find("Bidicategory for Constructed table for BIDI\n"), std::string::npos);
  EXPECT_NE(tables.find("From: 000000e0 to: 000000fa cat=R \n"), std::string::npos);
  EXPECT_NE(tables.find("From: 9b3021e0 to: 9b3021fa cat=R \n"), std::string::npos);
}

// Unlike the reordering above, this turns the whole text around without regard to categories, so
// Latin is reversed too and text crosses a control function.
TEST_F(Bidi, PlainReversal) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // For 8B ab 8C a bare reversal would give 8C ba 8B; the control functions are expected in their
  // original order. An escape sequence moves as one piece: 0x14 is 20, which takes two more
  // values, so p and q travel with it. An escape cut short after two bytes is reversed as single
  // bytes.
  const Case cases[] = {
      {"characters", "abc", "cba"},
      {"escaped character whole", "a\x9b\x30\x21\xe0z",
       "z\x9b\x30\x21\xe0"
       "a"},
      {"control function keeps its place",
       "ab\x8b"
       "cd",
       "dc\x8b"
       "ba"},
      {"control functions in their order",
       "\x8b"
       "ab\x8c",
       "\x8b"
       "ba\x8c"},
      {"escape sequence as a unit",
       "ab\x1b"
       "0c",
       "c\x1b"
       "0ba"},
      {"sequence with a count",
       "x\x1b\x14pq"
       "y",
       "y\x1b\x14pq"
       "x"},
      {"truncated escape as bytes", "a\x9b\x30",
       "\x30\x9b"
       "a"},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(XCSreverse_xcsmbs(out, c.in.c_str(), -1), static_cast<int>(c.out.size())) << c.what;
    EXPECT_EQ(std::string(out), c.out) << c.what;
  }
  std::string many(XCS_REVERSE_MAX_CF + 1, '\x8b');
  // One control function more than the limit. The different letters at the ends would show it if
  // the text had been reversed after all.
  many = "a" + many + "b";
  std::string out(many.size() + 1, '\0');
  CaptureErrors errors;
  EXPECT_EQ(XCSreverse_xcsmbs(out.data(), many.c_str(), -1), -1);
  EXPECT_EQ(std::string(out.c_str()), many) << "unchanged";
  EXPECT_TRUE(errors.saw("Too many code features (>256)"));
  EXPECT_TRUE(errors.saw("XCSreverse_xcsmbs"));
}

TEST_F(Bidi, OldReversal) {
  use("he_IL");
  struct Case {
    const char* in;
    const char* out;
  };
  // The left-to-right stretches are reversed where they stand, while Hebrew and outer blanks stay.
  // A blank between two Latin words belongs to the stretch (ab cd becomes dc ba), but blanks
  // before a Hebrew letter do not (ab  A becomes ba  A).
  const Case cases[] = {
      {"  ab A cd  ", "  ba A dc  "},
      {"abc", "cba"},
      {"ab cd", "dc ba"},
      {"A B", "A B"},
      {"ab  A", "ba  A"},
      {"x\x8b"
       "yz",
       "x\x8b"
       "zy"},
      {"\x80"
       "ab",
       "\x80"
       "ba"},
      {"ab\x1b"
       "0cd",
       "ba\x1b"
       "0dc"},
  };
  for (const Case& c : cases) {
    char out[64];
    std::string in = heb(c.in);
    EXPECT_EQ(XCSreverse_old(out, in.c_str(), -1), static_cast<int>(in.size())) << c.in;
    EXPECT_EQ(unheb(out), c.out) << c.in;
  }
}

TEST(EscapeState, Sequences) {
  struct Case {
    const char* what;
    std::vector<XcsWChar> values;
    // Per value: 1 for the escape that opens a sequence, 2 for a value that belongs to it and 0
    // for ordinary text. A value of 65 after the escape gives 0, so it is not taken into the
    // sequence.
    std::vector<int> results;
  };
  // In the counted forms the third value after the introducer is the count plus 32: 34 takes two
  // more values, so r is text again, and 32 takes none.
  const Case cases[] = {
      {"plain", {'a', 'b'}, {0, 0}},
      {"one more after 19", {27, 19, 'x', 'y'}, {1, 2, 2, 0}},
      {"one more after 21", {27, 21, 'x', 'y'}, {1, 2, 2, 0}},
      {"one more after 100", {27, 100, 'x', 'y'}, {1, 2, 2, 0}},
      {"two more after 20", {27, 20, 'x', 'y', 'z'}, {1, 2, 2, 2, 0}},
      {"counted", {27, 22, 'a', 'b', 32 + 2, 'p', 'q', 'r'}, {1, 2, 2, 2, 2, 2, 2, 0}},
      {"count of zero", {27, 25, 'a', 'b', 32, 'p'}, {1, 2, 2, 2, 2, 0}},
      {"ended by 48..55", {27, 48, 'x'}, {1, 2, 0}},
      {"ended by 55", {27, 55, 'x'}, {1, 2, 0}},
      {"other value", {27, 65, 'x'}, {1, 0, 0}},
      {"escape inside", {27, 19, 27, 'x'}, {1, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    // The caller owns state and count. Both start at zero and must be carried unchanged from call
    // to call, as one call sees a single value.
    int state = 0, count = 0;
    std::vector<int> got;
    for (XcsWChar v : c.values) got.push_back(XCSesc_state(v, &state, &count));
    EXPECT_EQ(got, c.results) << c.what;
  }
  // Starts directly in the state that reads the count. 0x9BFFFFFF less 32 does not fit a signed
  // int, so an unbounded count would turn negative.
  int state = 5, count = 0;
  EXPECT_EQ(XCSesc_state(0x9BFFFFFF, &state, &count), 2);
  EXPECT_GT(count, 0) << "a huge count is bounded, not negative";
}

TEST_F(Bidi, MirrorList) {
  char s[] = "a(b)[c]<d>{e}:";
  XCSmirror(s, sizeof s - 1);
  EXPECT_STREQ(s, "a)b(]c[>d<}e{:");
  // Were the default pairs still in force, the second call would swap the brackets back to the
  // first string.
  XCSset_mirror_pairs("empty");
  XCSmirror(s, sizeof s - 1);
  EXPECT_STREQ(s, "a)b(]c[>d<}e{:") << "no mirroring";
  // Entries are separated by colons and count when they have exactly two characters: a and b are
  // exchanged, while xyz and c are ignored.
  XCSset_mirror_pairs("ab:xyz:c");
  // The last four bytes, 9B a b b, are one escaped character, so the letters inside it are not
  // exchanged.
  char t[] =
      "abc\x9b"
      "ab"
      "b";
  XCSmirror(t, sizeof t - 1);
  EXPECT_STREQ(t,
               "bac\x9b"
               "abb")
      << "pairs of two only; escapes kept";
  XCSset_mirror_pairs(nullptr);
  char u[] = "((";
  // With a length of 1 the second bracket is outside the text and stays.
  XCSmirror(u, 1);
  EXPECT_STREQ(u, ")(") << "the length bounds it";
}

TEST_F(Bidi, RightToLeftTests) {
  EXPECT_FALSE(XCSis_hebrew_set());
  EXPECT_FALSE(XCSis_rtl_char(0xE0));
  EXPECT_FALSE(XCShas_rtl("ab\xe0", -1));
  // The older test finds 0xE0 even in the default locale, where the newer one does not. With a
  // length of 2 it stops before that byte.
  EXPECT_TRUE(XCShas_rtl_old("ab\xe0", -1));
  EXPECT_FALSE(XCShas_rtl_old("ab\xe0", 2));
  EXPECT_TRUE(XCSis_hebrew_letter(0xFA));
  EXPECT_FALSE(XCSis_hebrew_letter(0xFB));
  use("he_IL");
  EXPECT_TRUE(XCSis_hebrew_set());
  EXPECT_FALSE(XCSis_arabic_set());
  EXPECT_TRUE(XCSlocale_has_bidi());
  EXPECT_TRUE(XCSis_rtl_char(0xE0));
  EXPECT_FALSE(XCSis_rtl_char(0xFB));
  EXPECT_TRUE(XCShas_rtl("ab\xe0", -1));
  const XcsWChar wide[] = {'a', 0xE5, 0};
  EXPECT_TRUE(XCShas_rtl_wide(wide, 2));
  // The length counts wide characters, so 1 covers the letter a and leaves out 0xE5.
  EXPECT_FALSE(XCShas_rtl_wide(wide, 1));
  use("ar_SA");
  EXPECT_TRUE(XCSis_arabic_set());
  // The Arabic set is not one range here: A4 is refused although A3 and A5 on either side are
  // accepted.
  for (XcsWChar v : {0x9Cu, 0xA3u, 0xA5u, 0xFFu}) EXPECT_TRUE(XCSis_rtl_char(v)) << v;
  for (XcsWChar v : {0x80u, 0x9Au, 0xA4u, 0x41u}) EXPECT_FALSE(XCSis_rtl_char(v)) << v;
  use("he_nobidi");
  EXPECT_FALSE(XCSlocale_has_bidi());
}

// OLD_BIDI is read when the layer starts: a child process of its own.
QORTEST_CHILD(old_bidi) {
  // Set before XCSinitialize, so that messages from the start of the layer reach the capture as
  // well.
  xcs_set_error_callback(xcstest::capture);
  XCSinitialize(nullptr);
  // Exit code 0 needs all three results in the default locale, where RightToLeftTests finds that
  // 0xE0 is not right-to-left.
  return XCSis_rtl_char(0xE0) && !XCSis_rtl_char(0xFB) && XCShas_rtl("x\xe5", -1) ? 0 : 1;
}

TEST(OldBidi, SwitchesTheRightToLeftTest) {
  // Set before the child starts, because it takes its environment from this process, and removed
  // before the second run, which serves as the counter-check.
  qortest::set_env("OLD_BIDI", "1");
  int code = qortest::run_child("old_bidi");
  qortest::unset_env("OLD_BIDI");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(qortest::run_child("old_bidi"), 1) << "without OLD_BIDI the default locale has none";
}

TEST_F(Bidi, ReadableDebugPrint) {
  testing::internal::CaptureStderr();
  // The readable form applies to the string argument, not to the format. The sequence ESC 0 is
  // bracketed, 01 becomes ^A, 8B and 85 show their decimal codes 139 and 133, the escaped letter
  // appears as one hex number, and the trailing %d is printed as it stands.
  XCSdebug_print(2, "A%s",
                 "\x1b"
                 "0\n\x01 \xe9\x8b\x85\x9b\x30\x21\xe0\x7f%d");
  XCSdebug_print(0, "%d|", 42);
  // 0x13 is 19, which takes one more value, so q falls inside the brackets. The last escape has
  // nothing after it and gives an empty pair.
  XCSdebug_print(2, "%s", "\x1b\x13q\x1b");
  std::string out = testing::internal::GetCapturedStderr();
  // The three calls run together, so no call adds a line end of its own.
  EXPECT_EQ(out, "A[ESC:0]\n^A <e9>CF(139)LDC(133)[9b3021e0]<7f?>%d42|[ESC:^Sq][ESC:]");
}

}  // namespace
