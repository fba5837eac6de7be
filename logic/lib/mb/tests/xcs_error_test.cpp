// xcs_error: its numbered texts, the text the callback gets, the process
// ending without a callback or with exit-on-fatal, and the XCSABORT budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "qortest.h"
#include "xcs.h"
#include "xcs_int.h"
#include "xcs_test_util.h"

namespace {

using xcstest::CaptureErrors;

// Indexed by error code and compared before formatting, so the % conversions and final newlines
// are part of the text. A missing entry would be a null pointer and fail the comparison; one too
// many wouldn't compile.
const char* const kTexts[XCS_ERROR_COUNT] = {
    "Error 0",
    "Set number 0 is reserved for ISO Latin 1.\n",
    "Illegal character value for set 0 (ISO Latin 1).\n",
    "Bad token: %s.\n",
    "syntax error.\n",
    "Bad escape character: %s.\n",
    "Bad character set specification.\n",
    "%s: Too many sort items.\n",
    "%s: Too many case items.\n",
    "%s: Too many digit items.\n",
    "%s: Too many space items.\n",
    "Bad allocation syntax\n",
    "Bad expression construct\n",
    "Bad header\n",
    "Bad allocation syntax error\n",
    "%d : bad set number; must be between 0 and %d\n",
    "set %d already used by %s\n",
    "Expression error\n",
    "Range 0x%x-0x%x overlaps 0x%x-0x%x (%s)\n",
    "Range 0x%x-0x%x overlaps 0x%x-0x%x after conversion (%s)\n",
    "*** Error at line %d:\n",
    "*** Error in %s:\n",
    "Write error %d\n",
    "Can't open %s\n",
    "Can't open or read %s\n",
    "Can't find XCS characterset '%s' for locale '%s'\n",
    "Can't set NLS locale '%s'\n",
    "Bad line in %s (%s)\n",
    "Can't find locale '%s' in %s\n",
    "Can't convert EXT character 0x%x\n",
    "Can't convert XCS character 0x%x\n",
    "Can't convert intrinsic character 0x%x (set %d)\n",
    "Error in locale '%s'\n",
    "Can't open or read %s\n",
    "Error at line %d of %s\n",
    "Seek error\n",
    "Set number %d referenced in %s not available in %s\n",
    "Bad set number: %d\n",
    "Illegal switch value: %d\n",
    "Partial multibyte character at end of string\n",
    "Incomplete multibyte character\n",
    "Target string (%d) not big enough (source %d)\n",
    "Incomplete multibyte string detected\n",
    "Scanner: %s\n",
    "Can't determine weight of character 0x%x\n",
    "Too many code features (>%d)\n",
    "Bad range\n",
    "Unexpected end of string detected during conversion\n",
    "Invalid internal factor: %d\n",
    "Invalid external factor: %d\n",
    "Characterset '%s' defined but empty (locale = '%s')\n",
    "Couldn't link shared memory\n",
    "IMPLEMENTATION ERROR (%s[%d])\n",
    "Database error %d while opening ttaad110 in company 000\n",
};

TEST(XcsErrorText, TheFiftyFourTextsByIndex) {
  for (int code = 0; code < XCS_ERROR_COUNT; ++code)
    EXPECT_STREQ(xcs_error_text(code), kTexts[code]) << code;
  // 54 is the first code past the table and -1 lies before it; both get the fallback text rather
  // than an access outside the table.
  EXPECT_STREQ(xcs_error_text(54), "Unknown error code\n");
  EXPECT_STREQ(xcs_error_text(-1), "Unknown error code\n");
}

TEST(XcsError, CallbackTextHasTheLocalePrefixAndTheFunctionLine) {
  struct Case {
    const char* message_locale;  // the name shown without a current locale
    const char* function;
    std::string expected;
  } cases[] = {
      {nullptr, "XCSfoo",
       "(Unknown locale) *** Error in XCSfoo:\n"
       "Can't find XCS characterset 'CS' for locale 'LOC'\n"},
      {"de_DE", "XCSfoo",
       "(de_DE) *** Error in XCSfoo:\n"
       "Can't find XCS characterset 'CS' for locale 'LOC'\n"},
      {nullptr, nullptr, "(Unknown locale) Can't find XCS characterset 'CS' for locale 'LOC'\n"},
  };
  for (const Case& c : cases) {
    // The name must be set before the error is raised, as it becomes the bracketed prefix. A null
    // function leaves out the "*** Error in" line but keeps the prefix.
    xcs_set_message_locale_name(c.message_locale);
    // Declared inside the loop so that each case counts its own single report.
    CaptureErrors errors;
    xcs_error(c.function, 2, 25, "CS", "LOC");
    ASSERT_EQ(errors.all().size(), 1u);
    EXPECT_EQ(errors.all()[0].severity, 2);
    EXPECT_EQ(errors.all()[0].text, c.expected);
  }
  // Later tests expect "(Unknown locale)", so the name must not stay set.
  xcs_set_message_locale_name(nullptr);
}

TEST(XcsError, TextIsCutAt511Bytes) {
  CaptureErrors errors;
  // The full text would be 650 bytes: 17 for the prefix, 21 for the function line, 11 for "Can't
  // open ", 600 for the name and a newline. Cut at 511, it keeps 462 of the f's and loses the
  // newline.
  std::string long_name(600, 'f');
  xcs_error("XCSfoo", 2, 23, long_name.c_str());
  ASSERT_EQ(errors.all().size(), 1u);
  EXPECT_EQ(errors.all()[0].text.size(), 511u);
  EXPECT_EQ(errors.all()[0].text.rfind("(Unknown locale) *** Error in XCSfoo:\nCan't open fff", 0),
            0u);
}

TEST(XcsError, ExitOnFatalNests) {
  CaptureErrors errors;
  // Severity 1 is fatal and would end this test program if the switch were on, so reaching the
  // next line is part of the check.
  xcs_push_exit_on_fatal(0);
  xcs_error("XCSfoo", 1, 40);  // the innermost switch is off: the callback hears it
  xcs_pop_exit_on_fatal();
  EXPECT_EQ(errors.all().size(), 1u);
  // Pushed deeper than the switches are kept: still off, and nothing read
  // beyond them.
  for (int depth = 1; depth <= 40; ++depth) {
    xcs_push_exit_on_fatal(0);
    xcs_error("XCSfoo", 1, 40);
  }
  // Every push needs its pop, also those beyond the depth that is kept. The total of 41 is one
  // report from before the loop and one for each of its 40 rounds.
  for (int i = 0; i < 40; ++i) xcs_pop_exit_on_fatal();
  EXPECT_EQ(errors.all().size(), 41u);
}

// Children: CASE selects how the error is reported; the exit code tells.
QORTEST_CHILD(xcs_error_child) {
  const std::string how = args.at(0);
  if (how == "plain-warning") {
    xcs_set_error_callback(nullptr);
    xcs_error("XCSfoo", 2, 40);
    return 7;  // a warning lets the program go on
  }
  if (how == "plain-fatal") {
    xcs_set_error_callback(nullptr);
    xcs_error("XCSfoo", 1, 40);
    return 7;
  }
  if (how == "exit-on-fatal") {
    xcs_set_error_callback(xcstest::capture);
    // Here a callback is set, so the process ending shows that the switch wins over it for a fatal
    // error.
    xcs_push_exit_on_fatal(1);
    xcs_error("XCSfoo", 2, 40);  // a warning still goes to the callback
    if (xcstest::reports().size() != 1) return 8;
    xcs_error("XCSfoo", 1, 40);
    return 7;
  }
  if (how == "budget") {
    // XCSABORT is set by the parent; the marker shows how far the child got.
    xcs_set_error_callback(xcstest::capture);
    const std::string marker = args.at(1);
    for (int i = 1; i <= 3; ++i) {
      xcs_error("XCSfoo", 2, 40);
      // Written after xcs_error has returned, so the file holds the number of the last error
      // survived. The stream closes within the statement, so the number is in the file before the
      // next error can abort.
      std::ofstream(marker) << i;
    }
    return 7;
  }
  return 9;
}

TEST(XcsError, WithoutACallbackAFatalErrorEndsTheProcess) {
  EXPECT_EQ(qortest::run_child("xcs_error_child", {"plain-warning"}), 7);
  EXPECT_EQ(qortest::run_child("xcs_error_child", {"plain-fatal"}), 1);
  EXPECT_EQ(qortest::run_child("xcs_error_child", {"exit-on-fatal"}), 1);
}

TEST(XcsError, AbortBudgetCountsReportedErrors) {
  qortest::TempDir dir;
  const std::string marker = (dir.path() / "count").string();
  // Opens the file anew on each call to see what the latest child wrote; if nothing can be read,
  // the count is 0.
  auto count = [&] {
    std::ifstream in(marker);
    int n = 0;
    in >> n;
    return n;
  };
  // Set before the child starts so that it inherits the value, and removed right after so that
  // later children run without a budget.
  qortest::set_env("XCSABORT", "2");
  int code = qortest::run_child("xcs_error_child", {"budget", marker});
  qortest::unset_env("XCSABORT");
  // Not 7, so the child didn't finish, and not 1, so it didn't leave by the ordinary fatal exit.
  EXPECT_NE(code, 7);
  EXPECT_NE(code, 1);
  EXPECT_EQ(count(), 1);  // the second error aborted before its marker

  // 0 and what is no count leave the budget off: "2x" is not 2.
  for (const char* budget : {"0", "2x", "1e1", "-2", "2 x"}) {
    SCOPED_TRACE(budget);
    qortest::set_env("XCSABORT", budget);
    EXPECT_EQ(qortest::run_child("xcs_error_child", {"budget", marker}), 7);
    qortest::unset_env("XCSABORT");
    EXPECT_EQ(count(), 3);
  }
}

}  // namespace
