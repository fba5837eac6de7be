/*
 * Checks the message table, the reports built from it, the lookup of a tag by its text, the
 * listing, and the replacement of texts from a language file. Reports are caught by a hook and a
 * sink that the tests install around their calls; the hook notes the keyword and the sink stores
 * it with the message. The table is global, so DmOpenMessages decides which texts the calls after
 * it use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "dm_messages.h"
#include "ds_error.h"
#include "qortest.h"

namespace {

struct Report {
  std::string keyword, message, report;
  int severity;
};
std::vector<Report> g_reports;
std::string g_last_keyword;
// The sink is not given the keyword, so it is kept here for the sink call that follows; the
// pairing holds because the hook runs first for each report.
void hook(const char*, int, const char* keyword, int, const char*) { g_last_keyword = keyword; }
void sink(int severity, const char* message, const char* report) {
  g_reports.push_back({g_last_keyword, message, report, severity});
}
std::vector<std::string> g_traces;
void trace(const char* text) { g_traces.push_back(text); }

TEST(DmMessages, TableShape) {
  std::set<std::string> tags;
  int n = 0;
  // The table ends with a row whose tag is null, which is not counted in DM_MESSAGE_COUNT.
  for (const DmMessageRow* row = dm_messages; row->tag; ++row, ++n) {
    EXPECT_TRUE(tags.insert(row->tag).second) << row->tag;
    // Compares pointers: until a language file replaces a text, current is the built-in string
    // itself.
    EXPECT_EQ(row->current, row->builtin);
    std::string text = row->builtin;
    // Every text ends with a newline but the first.
    EXPECT_EQ(n == 0, text.back() != '\n') << row->tag;
  }
  EXPECT_EQ(n, DM_MESSAGE_COUNT);
  EXPECT_EQ(n, 38);
  EXPECT_STREQ(dm_messages[DM_WRONGGIF].builtin, "Corrupt gif image data passed\n");
}

TEST(DmMessages, ReportCarriesTagAndFormattedText) {
  DsErrorHook old_hook = DsSetErrorHook(hook);
  DsErrorSink old_sink = DsSetErrorSink(sink);
  DmOpenMessages('n');
  DmReportMessage("ui/lib/dm_1/dm_obj", 120, "DmFindObject", 3, DM_NOOBJ, 7, 2);
  DmReportMessage("ui/lib/dm_1/dm_obj", 121, "DmX", 4, DM_BADVALUE, "DsNx", 500L, 0L, 100L);
  // Restored before the assertions, since a failing ASSERT leaves the test at once and would leave
  // the test's own hook and sink installed.
  DsSetErrorHook(old_hook);
  DsSetErrorSink(old_sink);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0].keyword, "DM_NOOBJ");
  EXPECT_EQ(g_reports[0].message, "object 7 in process 2 not found\n");
  EXPECT_EQ(g_reports[0].severity, 3);
  EXPECT_NE(g_reports[0].report.find("** Error in function DmFindObject\n\tkeyword : DM_NOOBJ\n"
                                     "\tfile    : ui/lib/dm_1/dm_obj\n\tline    : 120\n"),
            std::string::npos);
  EXPECT_EQ(g_reports[1].message, "value DsNx=500 out of range (0,100)\n");
  EXPECT_EQ(g_reports[1].severity, 4);
}

TEST(DmMessages, TagLookupAndListing) {
  EXPECT_STREQ(DmMessageTag(dm_messages[DM_NOGC].builtin), "DM_NOGC");
  std::string copy = dm_messages[DM_NOGC].builtin;
  // The lookup goes by the address of the text, not its characters, so an equal copy has no tag.
  EXPECT_EQ(DmMessageTag(copy.c_str()), nullptr);
  DsOutputSink old = DsSetOutputSink(trace);
  DmPrintMessages();
  DsSetOutputSink(old);
  ASSERT_EQ(g_traces.size(), 38u);
  EXPECT_EQ(g_traces[0], "DM_WARNTYPE     \"Warning :\"\n");
  // Tags are padded to 16 columns, and a text's own newline is printed inside the quotes.
  EXPECT_EQ(g_traces[37], "DM_WRONGGIF     \"Corrupt gif image data passed\n\"\n");
}

TEST(DmMessages, TextsOfTheModeFromTheLanguageFile) {
  qortest::TempDir root;
  std::filesystem::create_directories(root.path() / "lib" / "textinf");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when DmOpenMessages reads it. The mode letter 'f' ends the file name. The file holds a
  // backslash and an n, which reading turns into a newline.
  std::ofstream(root.path() / "lib" / "textinf" / "dm0f", std::ios::binary)
      << "DM_NOOBJ \"objet %d du processus %d introuvable\\n\"\n";
  set_qor_root(root.path().string().c_str());
  DmOpenMessages('f');
  EXPECT_STREQ(dm_messages[DM_NOOBJ].current, "objet %d du processus %d introuvable\n");
  // A message the file does not list keeps its built-in text.
  EXPECT_EQ(dm_messages[DM_NOGC].current, dm_messages[DM_NOGC].builtin);
  // A report uses the replaced text and keeps its tag.
  g_reports.clear();
  DsErrorHook old_hook = DsSetErrorHook(hook);
  DsErrorSink old_sink = DsSetErrorSink(sink);
  DmReportMessage("ui/lib/dm_1/dm_obj", 9, "DmFindObject", 3, DM_NOOBJ, 7, 2);
  DsSetErrorHook(old_hook);
  DsSetErrorSink(old_sink);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].keyword, "DM_NOOBJ");
  EXPECT_EQ(g_reports[0].message, "objet 7 du processus 2 introuvable\n");
  // Another mode without a file brings the built-in texts back.
  DmOpenMessages('n');
  EXPECT_EQ(dm_messages[DM_NOOBJ].current, dm_messages[DM_NOOBJ].builtin);
}

}  // namespace
