// Catalog texts from the language text files: replacement per text mode,
// the refusal of a text whose conversions differ from the built-in one,
// reloading on a mode change, and the keyword a report carries afterwards.
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "ds_error.h"
#include "ds_langtext.h"
#include "qortest.h"

namespace {

struct Report {
  std::string keyword, message;
  int severity;
};
std::vector<Report> g_reports;
std::string g_keyword;
void hook(const char*, int, const char* keyword, int, const char*) { g_keyword = keyword; }
void sink(int severity, const char* message, const char*) {
  g_reports.push_back({g_keyword, message, severity});
}

// The formatter over a catalog text, as the reporting code calls it.
const char* format(const char* text, ...) {
  va_list args;
  va_start(args, text);
  const char* result = DsVFormatMessage(text, args);
  va_end(args);
  return result;
}

class DsLanguageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "lib" / "textinf");
    set_qor_root(root_.path().string().c_str());
    old_hook_ = DsSetErrorHook(hook);
    old_sink_ = DsSetErrorSink(sink);
    g_reports.clear();
  }
  void TearDown() override {
    DsOpenMessageCatalog('#');  // no such file: the built-in texts again
    DsSetErrorHook(old_hook_);
    DsSetErrorSink(old_sink_);
  }
  void write(const char* name, const std::string& text) {
    std::ofstream(root_.path() / "lib" / "textinf" / name, std::ios::binary) << text;
  }
  qortest::TempDir root_;
  DsErrorHook old_hook_ = nullptr;
  DsErrorSink old_sink_ = nullptr;
};

TEST_F(DsLanguageTexts, ReplacesTextsOfTheMode) {
  write("ds0g",
        "DS_INTERR \"Interner Fehler\\n\"\n"
        "DS_CANNOTALLOC \"Kann %s Bytes nicht belegen\\n\"\n"   // %d became %s: refused
        "DS_UNKNOWNEVENT \"Unbekannter Ereignistyp %5d\\n\"\n"  // a width is fine
        "DS_NOSUCHROW \"ignored\"\n");
  DsOpenMessageCatalog('g');
  EXPECT_STREQ(DsCatalogText(DS_INTERR), "Interner Fehler\n");
  EXPECT_STREQ(DsCatalogText(DS_CANNOTALLOC), "Cannot allocate  %d bytes\n");
  EXPECT_STREQ(DsCatalogText(DS_UNKNOWNEVENT), "Unbekannter Ereignistyp %5d\n");
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].severity, DS_SEVERITY_WARNING);
  EXPECT_EQ(g_reports[0].message,
            "Text of DS_CANNOTALLOC in lib/textinf/ds0g has other conversions than its "
            "built-in text; the built-in text is kept\n");

  // The same mode again reads nothing; another mode starts from the built-in texts.
  write("ds0g", "DS_INTERR \"changed\\n\"\n");
  DsOpenMessageCatalog('g');
  EXPECT_STREQ(DsCatalogText(DS_INTERR), "Interner Fehler\n");
  DsOpenMessageCatalog('n');
  EXPECT_STREQ(DsCatalogText(DS_INTERR), "Internal error\n");
  DsOpenMessageCatalog('g');
  EXPECT_STREQ(DsCatalogText(DS_INTERR), "changed\n");
}

TEST_F(DsLanguageTexts, KeywordOfAReportAfterReplacement) {
  const char* builtin = DsCatalogText(DS_INTERR);
  DsError("ui/lib/ds_1/ds_x", 1, "f", builtin);
  write("ds0g", "DS_INTERR \"Interner Fehler\\n\"\n");
  DsOpenMessageCatalog('g');
  // The built-in text is no longer a catalog text; the formatter's result
  // of the current one still names its row.
  DsError("ui/lib/ds_1/ds_x", 2, "f", builtin);
  DsError("ui/lib/ds_1/ds_x", 3, "f", format(DsCatalogText(DS_INTERR)));
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(g_reports[0].keyword, "DS_INTERR");
  EXPECT_EQ(g_reports[1].keyword, "DS_NOKEYWORD");
  EXPECT_EQ(g_reports[2].keyword, "DS_INTERR");
  EXPECT_EQ(g_reports[2].message, "Interner Fehler\n");
}

}  // namespace
