// The protocol layer's reporter: keywords found through the formatter and
// the catalog, the exact report text, the sinks and the hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ds_error.h"

namespace {

struct Captured {
  int severity;
  std::string message, report;
};
std::vector<Captured> g_reports;
std::vector<std::string> g_hook_keywords;

void capture(int severity, const char* message, const char* report) {
  g_reports.push_back({severity, message, report});
}
void hook(const char*, int, const char* keyword, int zero, const char*) {
  EXPECT_EQ(zero, 0);
  g_hook_keywords.push_back(keyword);
}

class DsErrorTest : public testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    g_hook_keywords.clear();
    old_sink_ = DsSetErrorSink(capture);
    old_hook_ = DsSetErrorHook(hook);
  }
  void TearDown() override {
    DsSetErrorSink(old_sink_);
    DsSetErrorHook(old_hook_);
  }
  DsErrorSink old_sink_;
  DsErrorHook old_hook_;
};

TEST_F(DsErrorTest, ReportTextAndKeywords) {
  DsError("ui/lib/ds_1/ds_mess", 42, "DsCheckX", DsCatalogText(DS_INTERR));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].severity, 3);
  EXPECT_EQ(g_reports[0].message, "Internal error\n");
  EXPECT_EQ(g_reports[0].report,
            "** Error in function DsCheckX\n\tkeyword : DS_INTERR\n\tfile    : "
            "ui/lib/ds_1/ds_mess\n\tline    : 42\n\tmessage : Internal error\n");
  EXPECT_EQ(g_hook_keywords.at(0), "DS_INTERR");

  // Through the formatter, the keyword of the formatted catalog text.
  DsError("f", 1, "fn", DsFormatMessage(DsCatalogText(DS_UNKNOWNOBJ), 99));
  EXPECT_EQ(g_reports[1].message, "Object of unknown type 99\n");
  EXPECT_EQ(g_hook_keywords.at(1), "DS_UNKNOWNOBJ");

  // A text that is no catalog text: no keyword, shown empty.
  DsError("f", 2, "fn", "free text");
  EXPECT_EQ(g_hook_keywords.at(2), "DS_NOKEYWORD");
  EXPECT_NE(g_reports[2].report.find("\tkeyword : \n"), std::string::npos);

  // A copy of a catalog text is not the catalog text.
  std::string copy = DsCatalogText(DS_INTERR);
  DsError("f", 3, "fn", copy.c_str());
  EXPECT_EQ(g_hook_keywords.at(3), "DS_NOKEYWORD");

  DsReportError("f", 4, "fn", 4, nullptr, "m");
  EXPECT_EQ(g_reports[4].severity, 4);
  EXPECT_EQ(g_hook_keywords.at(4), "DS_NOKEYWORD");
}

TEST_F(DsErrorTest, LimitsOfTheFormatterAndTheReport) {
  std::string big(400, 'x');
  const char* f = DsFormatMessage("%s", big.c_str());
  EXPECT_EQ(std::string(f).size(), 255u);
  std::string bigger(600, 'y');
  DsReportError("file", 1, "fn", 3, "K", bigger.c_str());
  EXPECT_EQ(g_reports.back().report.size(), 512u);
}

std::vector<std::string> g_hook_messages;
void message_hook(const char*, int, const char*, int, const char* message) {
  g_hook_messages.push_back(message);
}
unsigned long long g_now_ms = 0;
unsigned long long test_clock() { return g_now_ms; }

// A flood of one report (a shell sending faulty frames) reaches the error
// hook, that is the log files and the hook program, at most 50 times a
// minute; the sink still sees every one.
TEST_F(DsErrorTest, IdenticalReportsAreBoundedOnTheirWayToTheHook) {
  DsSetErrorHook(message_hook);
  DsSetReportClock(test_clock);
  g_hook_messages.clear();
  g_now_ms = 1000;
  for (int i = 0; i < 5000; ++i) DsReportError("src", 7, "fn", 4, "DS_UNKNOWNATTR", "flood\n");
  DsReportError("src", 8, "fn", 4, "DS_UNKNOWNATTR", "other line\n");
  EXPECT_EQ(g_reports.size(), 5001u);
  ASSERT_EQ(g_hook_messages.size(), 51u);
  EXPECT_EQ(g_hook_messages[49], "flood\n");
  EXPECT_EQ(g_hook_messages[50], "other line\n") << "another source line is another kind";

  g_now_ms += 59999;
  DsReportError("src", 7, "fn", 4, "DS_UNKNOWNATTR", "flood\n");
  EXPECT_EQ(g_hook_messages.size(), 51u) << "still inside the minute";
  g_now_ms += 1;
  DsReportError("src", 7, "fn", 4, "DS_UNKNOWNATTR", "flood\n");
  ASSERT_EQ(g_hook_messages.size(), 53u);
  EXPECT_EQ(g_hook_messages[51], "4951 more reports like the next one were held back\n");
  EXPECT_EQ(g_hook_messages[52], "flood\n");
  DsSetReportClock(nullptr);
}

std::vector<std::string> g_traces;
void trace_sink(const char* text) { g_traces.push_back(text); }

// A four-byte XCS character may hold the byte "%": formatting must leave
// it alone and expand only the format's own directives.
TEST(DsTrace, PercentInsideXcsCharactersIsNotADirective) {
  const char* format = "\x9b\x21\x25\x64 [%d] \x9b\x21\x25\x73";
  EXPECT_STREQ(DsFormatMessage(format, 7), "\x9b\x21\x25\x64 [7] \x9b\x21\x25\x73");
  g_traces.clear();
  DsOutputSink old = DsSetOutputSink(trace_sink);
  DsTrace(format, 8);
  DsSetOutputSink(old);
  ASSERT_EQ(g_traces.size(), 1u);
  EXPECT_EQ(g_traces[0], "\x9b\x21\x25\x64 [8] \x9b\x21\x25\x73");
  g_traces.clear();
}

TEST(DsTrace, GoesToTheOutputSink) {
  DsOutputSink old = DsSetOutputSink(trace_sink);
  DsTrace("sending signal %s\n", "DsNsync");
  DsSetOutputSink(old);
  ASSERT_EQ(g_traces.size(), 1u);
  EXPECT_EQ(g_traces[0], "sending signal DsNsync\n");
}

}  // namespace

#include "ds_trace.h"

namespace {

void fixed_clock(DsLocalTime* now, unsigned long long* uptime_ms) {
  *now = {2026, 3, 7, 9, 5, 4, 32};
  *uptime_ms = ((2ull * 24 + 3) * 3600 + 4 * 60 + 5) * 1000 + 6;  // 2d 03:04:05.006
}

TEST(DsTraceFormats, TimeStampAndSwitches) {
  DsSetClock(fixed_clock);
  EXPECT_STREQ(DsTimeStamp(), "2026/03/07 09:05:04.032 (U+2d+03:04:05.006)");
  DsSetClock(nullptr);
  char buf[64];
  DsLocalTime t{1999, 12, 31, 23, 59, 59, 999};
  EXPECT_STREQ(DsFormatTimeStamp(buf, &t, 0), "1999/12/31 23:59:59.999 (U+0d+00:00:00.000)");

  EXPECT_EQ(DsSetRequestTrace(1), 0);
  EXPECT_EQ(DsToggleRequestTrace(), 0);
  EXPECT_EQ(DsToggleEventTrace(), 1);
  EXPECT_EQ(DsSetEventTrace(0), 1);

  g_traces.clear();
  DsOutputSink old = DsSetOutputSink(trace_sink);
  DsPrintSyncMode();
  DsSetSyncMode(1);
  DsPrintSyncMode();
  DsSetSyncMode(0);
  DsSetOutputSink(old);
  ASSERT_EQ(g_traces.size(), 2u);
  EXPECT_EQ(g_traces[0], "Synchronize off\n");
  EXPECT_EQ(g_traces[1], "Synchronize on\n");
}

}  // namespace
