// Language text files: the entry format (escaped quotes, four-byte
// characters), the format errors with their line numbers, and the
// runtime's texts replaced with their "[KEY] " mark, a replacement whose
// conversions differ from the default's being refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_textinf.h"
#include "log_test_util.h"

namespace {

std::vector<std::string> g_reports;
int capture(const char* file, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(file) + " " + function + ": " + text);
  return 0;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

int collect(const char* key, const char* text, void* user) {
  static_cast<Entries*>(user)->emplace_back(key, text);
  return 0;
}

// A root with lib/textinf for the test's files.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "lib" / "textinf");
    set_qor_root(root_.path().string().c_str());
    g_reports.clear();
    log_set_message_hook(capture);
  }
  void TearDown() override { log_set_message_hook(nullptr); }
  void write(const char* name, const std::string& text) {
    logtest::write_file(root_.path() / "lib" / "textinf" / name, text);
  }
  // The file's name as the reports give it.
  std::string reported(const char* name) {
    std::string path = root_.path().string();
    for (char& c : path)
      if (c == '\\') c = '/';
    return path + "/lib/textinf/" + name;
  }
  qortest::TempDir root_;
};

TEST_F(TextFiles, EntriesWithEscapesAndFourByteCharacters) {
  write("demo0e",
        "# a comment\n"
        "\n"
        "   \t\n"
        "PLAIN   \"one text\"\n"
        "QUOTED\t\"say \\\"hi\\\" now\" trailing words\r\n"
        "WIDE \"a\x9b\x41\x22\x42z\"\n"
        "ESC \"tab\\there\\n\"\n"
        "   INDENTED \"x\"\n");
  Entries entries;
  EXPECT_EQ(hashtext("demo", 'e', collect, &entries), 0);
  Entries expected = {{"PLAIN", "one text"},
                      {"QUOTED", "say \"hi\" now"},
                      {"WIDE", "a\x9b\x41\x22\x42z"},
                      {"ESC", "tab\there\n"},
                      {"INDENTED", "x"}};
  EXPECT_EQ(entries, expected);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(TextFiles, FormatErrorsStopTheReading) {
  struct Case {
    const char* what;
    const char* text;
    std::size_t entries;  // delivered before the error
    const char* report;   // after "<source> hashtext: "; the file name follows " of "
    int line;
  } cases[] = {
      {"no quote", "A \"ok\"\nB oops\nC \"never\"\n", 1,
       "Unexpected char at %d of %s, \" expected.", 2},
      {"key only", "A \"ok\"\n# note\nB\nC \"never\"\n", 1, "Unexpected eof at %d of %s", 3},
      {"key and blanks", "B   \t\n", 0, "Unexpected eof at %d of %s", 1},
      {"text not closed", "A \"open\nB \"x\"\n", 0, "Unexpected eof at %d of %s", 1},
      {"four-byte character cut", "A \"x\x9b\x22\"\n", 0, "Unexpected eof at %d of %s", 1},
  };
  for (const Case& c : cases) {
    write("bad0e", c.text);
    g_reports.clear();
    Entries entries;
    EXPECT_EQ(hashtext("bad", 'e', collect, &entries), 0) << c.what;
    EXPECT_EQ(entries.size(), c.entries) << c.what;
    char report[2048];
    std::snprintf(report, sizeof report, c.report, c.line, reported("bad0e").c_str());
    ASSERT_EQ(g_reports.size(), 1u) << c.what;
    EXPECT_EQ(g_reports[0], std::string("general/lib/al_1/al_txtfl hashtext: ") + report) << c.what;
  }
}

TEST_F(TextFiles, CallbackAnswerAndMissingFile) {
  write("stop0e", "A \"1\"\nB \"2\"\nC \"3\"\n");
  int seen = 0;
  auto stop_at_b = [](const char* key, const char*, void* user) {
    ++*static_cast<int*>(user);
    return key[0] == 'B' ? 7 : 0;
  };
  EXPECT_EQ(hashtext("stop", 'e', stop_at_b, &seen), 7);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(hashtext("stop", 'e', nullptr, nullptr), -1);
  EXPECT_EQ(hashtext("missing", 'e', collect, &seen), -1);
}

// ARGS: root, output file. Prints the dump of lib/textinf/demo0e and a
// table to the output file.
QORTEST_CHILD(textinf_dump) {
  set_qor_root(args[0].c_str());
  if (!std::freopen(args[1].c_str(), "w", stdout)) return 2;
  textfile_dump("demo", 'e');
  const TextinfNameValue table[] = {{"NAME", "va\\lue\t"}, {"EMPTY", nullptr}, {nullptr, nullptr}};
  print_name_values(table);
  std::fclose(stdout);
  return 0;
}

TEST_F(TextFiles, DumpEscapesTheTexts) {
  // A blank stays; a byte from 128 up is written back in the decimal form
  // the file can hold.
  write("demo0e", "A \"tab\\there\"\nHIGH \"a b\\200\"\nLONG \"" + std::string(200, 'x') + "\"\n");
  const std::string out = (root_.path() / "dump.txt").string();
  ASSERT_EQ(qortest::run_child("textinf_dump", {root_.path().string(), out}), 0);
  EXPECT_EQ(logtest::read_text(out),
            "Contents of textfile demo0e\n\n"
            "A               \"tab\\there\"\n"
            "HIGH            \"a b\\200\"\n"
            "LONG            \"" +
                std::string(110, 'x') +
                "\"\n"
                "NAME            \"va\\\\lue\\t\"\n"
                "EMPTY           \"\"\n");
}

TEST(TextConversions, SameSequenceOnly) {
  struct Case {
    const char* format;
    const char* text;
    int same;
  } cases[] = {
      {"Can't open %s: error %d\n", "Kein %s: Fehler %d", 1},
      {"%s", "%-20.5s", 1},
      {"%d%%", "%d", 1},
      {"no conversion", "keine", 1},
      {"%s then %d", "%d then %s", 0},
      {"%d", "%ld", 0},
      {"%s", "%s %s", 0},
      {"%s %s", "%s", 0},
      {"%d", "%*d", 0},
      {"%s", "%n", 0},
      {"%d", "%", 0},
      // Widths and precisions: small ones, or the default's own, only.
      {"%d", "%64d", 1},
      {"%s", "%.64s", 1},
      {"%100d", "%100d", 1},
      {"%d", "%65d", 0},
      {"%d", "%999999999d", 0},
      {"%s", "%2147483647s", 0},
      {"%s", "%.2147483647s", 0},
      {"%s", "%-99999999999999999999.1s", 0},
      {"%d %s", "%d %.4294967297s", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textinf_same_conversions(c.format, c.text), c.same) << c.format << " / " << c.text;
}

TEST_F(TextFiles, RuntimeTextsReplacedWithTheirKey) {
  EXPECT_STREQ(AL_CANTOPEN, "Can't open %s: error %d\n");
  ASSERT_NE(altext_find("AL_MAXRES"), nullptr);
  EXPECT_EQ(altext_find("AL_NOSUCH"), nullptr);

  logtest::unset_env("AL_TEXT_LANG");
  EXPECT_EQ(altext_load('x'), -1);  // no such language file
  write("altext0g",
        "AL_CANTOPEN \"Kann %s nicht \\\"oeffnen\\\": Fehler %d\\n\"\n"
        "AL_RESNOTFND \"Ressource %d fehlt\\n\"\n"
        "AL_UNKNOWN \"ignored\"\n"
        "AL_IDENTICAL \"Gleicher Schluessel: '%s'\"\n");
  EXPECT_EQ(altext_load('g'), 0);
  EXPECT_STREQ(AL_CANTOPEN, "[AL_CANTOPEN] Kann %s nicht \"oeffnen\": Fehler %d\n");
  EXPECT_STREQ(AL_IDENTICAL, "[AL_IDENTICAL] Gleicher Schluessel: '%s'");
  // "%d" where the default has "%s" would make the runtime's own messages
  // read an int as a string: the default stays.
  EXPECT_STREQ(AL_RESNOTFND, "Resource '%s' not found\n");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(
      g_reports[0].find("altext_load: Text of AL_RESNOTFND at line 2 of " + reported("altext0g") +
                        " has other conversions than its default text; the default is kept"),
      std::string::npos)
      << g_reports[0];

  // A width or precision the formatter would overflow or crawl on keeps
  // the default, as other conversions do: every report formats with it.
  write("altext0w",
        "AL_CANTOPEN \"%999999999s %d\"\n"
        "AL_UNEXEOL \"%d %.2147483647s\"\n"
        "AL_EMPTYSTR \"Leer %3d in %-40s\"\n");
  g_reports.clear();
  EXPECT_EQ(altext_load('w'), 0);
  EXPECT_STREQ(AL_CANTOPEN, "[AL_CANTOPEN] Kann %s nicht \"oeffnen\": Fehler %d\n");
  EXPECT_STREQ(AL_UNEXEOL, "Unexpected end of line at line %d in file %s\n");
  EXPECT_STREQ(AL_EMPTYSTR, "[AL_EMPTYSTR] Leer %3d in %-40s");
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_NE(g_reports[0].find("Text of AL_CANTOPEN at line 1"), std::string::npos) << g_reports[0];
  EXPECT_NE(g_reports[1].find("Text of AL_UNEXEOL at line 2"), std::string::npos) << g_reports[1];

  // AL_TEXT_LANG chooses the file whatever the argument; its errors carry
  // the runtime's source name.
  write("altext0f", "AL_MAXRES \"Limite %d\"\nAL_OVERLAP oops\n");
  logtest::set_env("AL_TEXT_LANG", "french");
  g_reports.clear();
  EXPECT_EQ(altext_load('g'), 0);
  logtest::unset_env("AL_TEXT_LANG");
  EXPECT_STREQ(AL_MAXRES, "[AL_MAXRES] Limite %d");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "general/lib/al_1/al_nwtxt altext_load: Unexpected char at 2 of " +
                              reported("altext0f"));
}

}  // namespace
