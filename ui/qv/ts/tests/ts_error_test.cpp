// The toolkit error stream through a capturing reporter hook.
#include <gtest/gtest.h>

#include <string>

#include "ts_capture.h"
#include "ts_error.h"

namespace {

// Makes one complete record: the context is set first, then the text is streamed, and flush()
// hands it to the hook. Kind 0 arrives with the error flags and kind 1 with the warning flags;
// "object" and 42 come back as the record's file and line.
void report(int kind, const char* cls, const char* method, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(kind, cls, method, "object", 42);
  e << text;
  e.flush();
}

TEST(TsErrorStream, RecordsReachTheReporter) {
  TsLogCapture capture;
  report(0, "TsObjectRec", "map()", "cannot map non-widget");
  report(1, "TsObjectRec", "deletePopup(TsObjectRec & )", "child not found");
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsX", "f()", "x", 7);
  // The percent sequences must come out as typed, so the message may not be used as a format
  // string on its way to the reporter.
  e << "count " << 12 << " of " << -3L << ", 100% literal %s %d";
  e.flush();

  auto& l = TsLogCapture::lines();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].file, "object");
  EXPECT_EQ(l[0].line, 42);
  EXPECT_EQ(l[0].function, "TsObjectRec::map()");
  EXPECT_EQ(l[0].flags, TsLogCapture::kErrorFlags);
  EXPECT_EQ(l[0].text, "cannot map non-widget");
  EXPECT_EQ(l[1].function, "TsObjectRec::deletePopup(TsObjectRec & )");
  EXPECT_EQ(l[1].flags, TsLogCapture::kWarningFlags);
  EXPECT_EQ(l[1].text, "child not found");  // not the first line's text
  EXPECT_EQ(l[2].text, "count 12 of -3, 100% literal %s %d");
}

TEST(TsErrorStream, CutsTheMessageAndTheFunctionText) {
  TsLogCapture capture;
  std::string method(200, 'm');
  std::string text(400, 't');
  report(0, "TsClass", method.c_str(), text.c_str());
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  const TsLogLine& l = TsLogCapture::lines()[0];
  EXPECT_EQ(l.text, std::string(255, 't'));
  // The class prefix counts towards the limit: "TsClass::" takes 9 of the 127 characters, leaving
  // 118 of the 200 m's.
  EXPECT_EQ(l.function, ("TsClass::" + method).substr(0, 127));
}

TEST(TsErrorStream, ReportsDuringAFlushAreDropped) {
  TsLogCapture capture;
  int inner = 0;
  TsLogCapture::onLine() = [&] {
    // Only the first line reports again; the counter stops endless recursion should a nested
    // report ever be delivered.
    if (inner++) return;
    report(0, "Inner", "again()", "from a sink");  // dropped whole
  };
  report(0, "Outer", "first()", "outer text");
  // The hook holds a reference to the local counter, so it must be cleared before this test
  // returns.
  TsLogCapture::onLine() = nullptr;
  report(1, "Next", "second()", "next text");
  auto& l = TsLogCapture::lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].function, "Outer::first()");
  EXPECT_EQ(l[1].function, "Next::second()");
  EXPECT_EQ(l[1].text, "next text");  // nothing of the dropped report
  EXPECT_EQ(l[1].flags, TsLogCapture::kWarningFlags);
}

TEST(TsErrorStream, AReportWithoutContextReusesTheLast) {
  TsLogCapture capture;
  report(1, "TsKept", "kept()", "one");
  TsErrorStream::instance() << "two";
  TsErrorStream::instance().flush();
  auto& l = TsLogCapture::lines();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].function, "TsKept::kept()");
  EXPECT_EQ(l[1].flags, TsLogCapture::kWarningFlags);
}

}  // namespace
