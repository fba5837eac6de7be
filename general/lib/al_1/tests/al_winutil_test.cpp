// The database error texts and the reporter's calls under the process-wide
// lock.
#include <gtest/gtest.h>

#include <string>

#include "al_log.h"
#include "al_logenv.h"
#include "al_mt.h"
#include "al_mtlog.h"
#include "qortest.h"

namespace {

// Numbers above 1000 without a text of their own print less 1000, so 1017 gives "database error
// 17", while 999 and -5 keep their value behind "bdb_errno".
TEST(DbErrorText, TableAndFallbacks) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {0, ""},
      {1017, "database error 17"},
      {1001, "database error 1"},
      {999, "bdb_errno 999"},
      {-5, "bdb_errno -5"},
      {100, "Duplicate value"},
      {600, "E_BDB_REFERENCE_START"},  // the first of the two rows
      {601, "Reference table is locked"},
      {217, "Role file corrupt"},
      {555, "Snapshot too old, can not continue with fetch"},
      {710, "The requested mapping for the conversion to unicode is not available in the driver"},
  };
  for (const auto& c : cases) {
    char buffer[128];
    EXPECT_STREQ(al_db_error_text_of(c.number, buffer, sizeof buffer), c.text) << c.number;
  }
  // Eight bytes hold seven characters and the terminating null, so the text is cut to "databas".
  char small[8];
  EXPECT_STREQ(al_db_error_text_of(1017, small, sizeof small), "databas");
  EXPECT_STREQ(al_db_error_text(), "");  // no database error now
}

// Starts at -1, a depth no check expects, so a hook that never ran fails the first check.
int g_nesting_seen = -1;
int note_nesting(const char*, int, const char*, int, const char*) {
  g_nesting_seen = mt_nesting();
  return 0;
}

// Runs in a child process because mt_enable changes the mode for the whole process; each nonzero
// exit code marks the step that failed.
QORTEST_CHILD(mt_reporter) {
  log_set_message_hook(note_nesting);
  mt_log_mesg("f.cpp", 1, "fn", LOG_KW_STDERR, "outside");
  if (g_nesting_seen != 0) return 2;
  mt_enable();
  mt_log_mesg("f.cpp", 2, "fn", LOG_KW_STDERR, "inside");
  // The hook saw depth 1 during the call and the depth is 0 after it, so the reporter releases the
  // lock it took.
  if (g_nesting_seen != 1 || mt_nesting() != 0) return 3;
  if (mt_lock(7) != 7 || mt_nesting() != 1) return 4;
  mt_unlock();
  return mt_nesting() == 0 ? 0 : 5;
}

TEST(MtReporter, CallsUnderTheLockInMultiThreadMode) {
  EXPECT_EQ(qortest::run_child("mt_reporter"), 0);
}

}  // namespace
