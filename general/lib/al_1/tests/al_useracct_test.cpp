// Windows user accounts under Wine: the current user exists and a made-up
// one does not, the administrator check, the password change's error
// mapping and its refusal of over-long passwords through the seam that
// stands in for the system's change (Wine has one user, whose password it
// cannot change), and the single sign-on rule in a process of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "al_log.h"
#include "al_useracct.h"
#include "qortest.h"

namespace {

std::vector<std::string> g_reports;
int capture(const char*, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(function) + ": " + text);
  return 0;
}

int g_calls = 0;
uint32_t g_error = 0;
std::wstring g_old, g_new;
uint32_t fake_change(const wchar_t* old_password, const wchar_t* new_password) {
  ++g_calls;
  g_old = old_password;
  g_new = new_password;
  return g_error;
}

TEST(UserAccounts, Lookups) {
  char name[321];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(hal_user_exists(name), 1) << name;
  EXPECT_EQ(hal_user_exists("no_such_user_qor_7781"), 0);
  EXPECT_EQ(hal_user_exists(""), 0);
  EXPECT_EQ(hal_user_exists(nullptr), 0);
  EXPECT_EQ(hal_group_exists("Administrators"), 1);
  EXPECT_EQ(hal_group_exists(""), 0);
  // Wine's local group information answers for any name, so a made-up
  // group cannot be told from a real one here.
  // Wine's only user is an administrator.
  EXPECT_EQ(hal_is_super_user(), 1);
  EXPECT_EQ(hal_user_entry_a(), 0);
  EXPECT_EQ(hal_user_entry_b(), 0);
  EXPECT_EQ(hal_user_entry_c(), 1);
}

class PasswordChange : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::unset_env("QOR_USER_SSO_CONTEXT_LOGIN");
    hal_reset_sso_decision();
    hal_set_change_password_fn(fake_change);
    log_set_message_hook(capture);
    g_reports.clear();
    g_calls = 0;
  }
  void TearDown() override {
    hal_set_change_password_fn(nullptr);
    log_set_message_hook(nullptr);
  }
};

TEST_F(PasswordChange, ErrorMapping) {
  struct Row {
    uint32_t error;
    int result;
  } rows[] = {{0, 0}, {5, -2}, {2226, -2}, {86, -3}, {2245, -4}, {1234, -999}, {2221, -999}};
  for (const Row& r : rows) {
    g_error = r.error;
    g_reports.clear();
    int out1 = 7, out2 = 7;
    EXPECT_EQ(change_password("old", "new", &out1, &out2), r.result) << r.error;
    EXPECT_EQ(out1, -1);
    EXPECT_EQ(out2, 0);
    if (r.error) {
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_EQ(g_reports[0],
                "change_password: error " + std::to_string(r.error) + " changing password");
    } else {
      EXPECT_TRUE(g_reports.empty());
    }
  }
  EXPECT_EQ(g_old, L"old");
  EXPECT_EQ(g_new, L"new");
}

TEST_F(PasswordChange, OverLongPasswordsAreRefusedNotCut) {
  g_error = 0;
  std::string limit(HAL_PASSWORD_MAX, 'p'), over(HAL_PASSWORD_MAX + 1, 'p');
  EXPECT_EQ(change_password("old", limit.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(g_new.size(), static_cast<size_t>(HAL_PASSWORD_MAX));
  g_calls = 0;
  EXPECT_EQ(change_password("old", over.c_str(), nullptr, nullptr), -3);
  EXPECT_EQ(change_password(over.c_str(), "new", nullptr, nullptr), -3);
  EXPECT_EQ(g_calls, 0) << "nothing reaches the system";
}

QORTEST_CHILD(sso_rule) {
  hal_set_change_password_fn(fake_change);
  qortest::set_env("QOR_USER_SSO_CONTEXT_LOGIN", "true");
  int out1 = 7, out2 = 7;
  if (change_password("a", "b", &out1, &out2) != -4) return 1;
  if (out1 != 7 || out2 != 7) return 2;  // nothing was tried
  qortest::unset_env("QOR_USER_SSO_CONTEXT_LOGIN");
  if (change_password("a", "b", nullptr, nullptr) != -4) return 3;  // decided once
  return g_calls == 0 ? 0 : 4;
}

TEST(PasswordChangeSso, ContextLoginIsNeverChanged) {
  EXPECT_EQ(qortest::run_child("sso_rule"), 0);
}

}  // namespace
