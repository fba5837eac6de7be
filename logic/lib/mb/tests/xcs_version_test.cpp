// The code-page table, the version items with their identification texts,
// the printed banner and the configuration listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qortest.h"
#include "xcs.h"

namespace {

// Each row gives a code page with the charset and language expected for it. Pages that the table
// lacks must answer the defaults, charset 1 and language 0, and yield a null row.
TEST(CodePage, TableRowsAndTheDefaultsForOtherPages) {
  struct Row {
    unsigned code_page;
    int charset, language;
  } rows[] = {
      {874, 222, 30},  {932, 128, 17},  {936, 134, 2052}, {949, 129, 18},  {950, 136, 1028},
      {1250, 238, 21}, {1251, 204, 25}, {1252, 0, 9},     {1253, 161, 8},  {1254, 162, 31},
      {1255, 177, 13}, {1256, 178, 1},  {1257, 186, 38},  {1258, 163, 42}, {1361, 130, 1042},
      {437, 1, 0},     {0, 1, 0},       {873, 1, 0},      {1260, 1, 0},    {65001, 1, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CodePageCharset(r.code_page), r.charset) << r.code_page;
    EXPECT_EQ(CodePageLanguage(r.code_page), r.language) << r.code_page;
    const CodePageInfo* info = CodePageInfoFind(r.code_page);
    // Charset 1 doubles as the mark of a page outside the table, so a table page that really had
    // charset 1 could not be listed here.
    bool in_table = r.charset != 1;
    ASSERT_EQ(info != nullptr, in_table) << r.code_page;
    if (info) {
      EXPECT_EQ(info->code_page, r.code_page);
    }
  }
}

TEST(Version, FixedItems) {
  const std::string dashes(48, '-');
  struct Case {
    int number;
    std::string text;
  } cases[] = {
      {3, "Intel"},
      {10, dashes},
      {100, "9.1a.01"},
      {101, "6.2"},
      {104, "9.1.1.1"},
      {105, "9.1.1.1"},
      {106, "release build: Tue 2016/06/07 11:25:05"},
      {11, "unknown"},
      {99, "unknown"},
      {107, "unknown"},
      {-1, "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(version_info_item(c.number), c.text) << c.number;
  // Compares the characters, not the pointers: item 9 must read the same as item 0.
  EXPECT_STREQ(version_info_item(9), version_info_item(0));
}

// The fixed head of a text is 24 characters: 4 for the marker, 5 for the padded number, a space,
// 12 for the padded label and 2 for the colon and space. The rest must equal the item of the same
// index.
TEST(Version, IdentificationTextsGiveItemsZeroToEight) {
  const char* labels[] = {"Port no.", "Date",   "Uname",     "Machine-id", "OS-release",
                          "CFLAGS",   "LFLAGS", "DBMS ver.", "Build-type"};
  // 11 is skipped here; the configuration entries further down carry that number.
  const int numbers[] = {3, 4, 5, 6, 7, 8, 9, 10, 12};
  const char* const* texts = version_ident_texts();
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Stops before a null pointer reaches the std::string constructor, which is undefined
    // behaviour.
    ASSERT_NE(texts[i], nullptr);
    std::string text = texts[i];
    std::string number = "(" + std::to_string(numbers[i]) + ")";
    number.resize(5, ' ');
    std::string label = labels[i];
    label.resize(12, ' ');
    EXPECT_EQ(text.substr(0, 24), "@(#)" + number + " " + label + ": ");
    EXPECT_EQ(text.substr(24), version_info_item(i));
  }
  EXPECT_STREQ(texts[9], "");
}

// Returns what the banner call writes to stdout. gtest allows one stdout capture at a time, so
// calls must not nest.
std::string banner(int flags, const char* const* texts) {
  testing::internal::CaptureStdout();
  print_version_banner(flags, texts);
  return testing::internal::GetCapturedStdout();
}

TEST(Version, BannerFromTextsAndTheShortForm) {
  // Identification texts of a program, in no particular order.
  const char* const texts[] = {
      "@(#)(12)  Build-type  : t", "@(#)(10)  DBMS ver.   : d",
      "@(#)(3)   Port no.    : p", "@(#)(4)   Date        : 1",
      "@(#)(5)   Uname       : u", "@(#)(6)   Machine-id  : m",
      "@(#)(7)   OS-release  : o", "@(#)(8)   CFLAGS      : c",
      "@(#)(9)   LFLAGS      : l", "",
  };
  const std::string dashes = std::string(48, '-') + "\n";
  const std::string notice = std::string(version_info_item(102)) + "\n";
  // Lines come out by ascending number although the input starts with 12 and 10, and each loses
  // its 10-character head, as "@(#)(3)   ". Number 10 is left out here and shows up under flag 2
  // instead.
  EXPECT_EQ(banner(1, texts), dashes + "Product ver.: 9.1a.01\n" +
                                  "Port no.    : p\nDate        : 1\nUname       : u\n"
                                  "Machine-id  : m\nOS-release  : o\nCFLAGS      : c\n"
                                  "LFLAGS      : l\nBuild-type  : t\n" +
                                  dashes + notice);
  EXPECT_EQ(banner(2, texts), dashes + "DBMS ver.   : d\n" + dashes + notice);
  // Without texts the notice comes first, with no dashes, and the port line repeats item 0.
  EXPECT_EQ(banner(1, nullptr),
            notice + "Product version 9.1a.01\nPort number     " + version_info_item(0) + "\n");
  EXPECT_EQ(banner(2, nullptr), "");
}

std::string config_listing(const char* setting, const char* const* list) {
  qortest::set_env("CONFIGSPEC", setting ? setting : "");
  testing::internal::CaptureStdout();
  print_config_spec(list, stdout);
  // Removes the variable again so that the setting does not carry over into later tests.
  qortest::unset_env("CONFIGSPEC");
  return testing::internal::GetCapturedStdout();
}

TEST(Version, ConfigurationListingOnlyWhenAskedForExactly) {
  const char* const list[] = {"@(#)(11)  Compiler    : x", "@(#)(11)  # comment   : y",
                              "@(#)(11)  Tools       : 6.2", ""};
  const char* const empty[] = {""};
  const std::string dashes = std::string(48, '-') + "\n";
  // The entry whose text starts with # is dropped, and the others lose the 10-character head
  // "@(#)(11)  ".
  EXPECT_EQ(config_listing("PRINT", list),
            dashes + "\nConfig spec: \n" + "Compiler    : x\nTools       : 6.2\n" + dashes);
  EXPECT_EQ(config_listing("print", list), "");
  EXPECT_EQ(config_listing(nullptr, list), "");
  EXPECT_EQ(config_listing("PRINT", empty), "");
  // The runtime's own listing has entries.
  EXPECT_NE(config_listing("PRINT", version_config_spec()).find("Config spec: "),
            std::string::npos);
}

}  // namespace
