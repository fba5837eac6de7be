// The client's start of the reporter: the started mark with the exit
// callback registered once, and the user field of at most 8 characters.
#include <gtest/gtest.h>

#include <string>

#include "al_envpath.h"
#include "al_event.h"
#include "al_init.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "qortest.h"

TEST(LogClientStart, ResetStateRegistersTheExitCallbackOnce) {
  log_reset_state("client_test");
  log_reset_state("client_test");
  EXPECT_TRUE(log_started());
  // One slot holds the callback, however often the reporter was started.
  EXPECT_EQ(al_remove_emergency(log_mail_at_exit), 0);
  EXPECT_EQ(al_remove_emergency(log_mail_at_exit), 1);
  EXPECT_EQ(al_add_emergency(log_mail_at_exit), 0);
}

TEST(LogClientStart, UserFieldHoldsEightCharacters) {
  const std::string escaped = "\x9B\x01\x02\x03";  // one character of four bytes
  struct Case {
    std::string name;
    std::string field;
  } cases[] = {
      {"ann", "ann"},
      {"exactly8", "exactly8"},
      {"verylongusername", "verylong"},
      {"abcdefg" + escaped + "xyz", "abcdefg" + escaped},  // the eighth is escaped
      {"abcdefgh" + escaped, "abcdefgh"},
      {escaped + escaped + escaped + escaped + escaped + escaped + escaped + escaped + escaped,
       escaped + escaped + escaped + escaped + escaped + escaped + escaped + escaped},
      {"abc\x9B\x01", "abc"},  // an escape cut short is left out
  };
  for (const Case& c : cases) {
    log_seam_set_user_name(c.name.c_str());
    EXPECT_TRUE(log_init_user(0)) << c.name;
    EXPECT_EQ(std::string(log_get_user()), c.field) << c.name;
  }
  // The environment left alone: the field stays as it is.
  log_seam_set_user_name("other");
  EXPECT_TRUE(log_init_user(LOG_USER_KEEP_ENV));
  EXPECT_EQ(std::string(log_get_user()), "abc");
  // No user name in the environment: false.
  log_seam_set_user_name("");
  EXPECT_FALSE(log_init_user(0));
  log_seam_set_user_name(nullptr);
}

QORTEST_CHILD(embedded_user) {
  al_set_embedded_mode();
  log_seam_set_user_name("someone");
  if (!log_init_user(0)) return 1;
  return log_get_user()[0] == '\0' ? 0 : 2;  // embedded: the field is not taken
}

TEST(LogClientStart, EmbeddedRuntimeKeepsTheUserField) {
  EXPECT_EQ(qortest::run_child("embedded_user"), 0);
}
