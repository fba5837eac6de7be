// The login dialog under Wine, driven from a second thread with bounded
// waits: the shown host and user, the caret in the password field when the
// user is known, the write-back with the domain split and the encoded
// password, Cancel leaving everything as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "qv_login.h"
#include "tolm_crypt.h"

namespace {

HWND waitForWindow(const wchar_t* title) {
  for (int i = 0; i < 500; ++i) {
    if (HWND h = FindWindowW(L"#32770", title)) return h;
    Sleep(20);
  }
  return nullptr;
}

struct Driver {
  Driver(std::wstring t, std::wstring u, std::wstring p)
      : title(std::move(t)), user(std::move(u)), password(std::move(p)) {}
  std::wstring title, user, password;
  UINT button = 1003;
  std::wstring hostShown;
  bool found = false;

  void run() {
    HWND d = waitForWindow(title.c_str());
    found = d != nullptr;
    if (!d) return;
    // Let the init step finish.
    SendMessageW(d, WM_NULL, 0, 0);
    wchar_t text[64] = {};
    GetWindowTextW(GetDlgItem(d, 1004), text, 64);
    hostShown = text;
    if (!user.empty())
      SendMessageW(GetDlgItem(d, 1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(user.c_str()));
    SendMessageW(GetDlgItem(d, 1006), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password.c_str()));
    PostMessageW(d, WM_COMMAND, button, 0);
  }
};

}  // namespace

TEST(QvLoginValues, UserTextAndWriteBack) {
  QvStartupSettings s{};
  qvCopySetting(s.userName, "joe");
  EXPECT_EQ(qvLoginUserText(s), "joe");
  qvCopySetting(s.domain, "dom");
  EXPECT_EQ(qvLoginUserText(s), "dom\\joe");
  std::string pw = "secret";
  qvLoginWriteBack(&s, "h", "ann", pw);
  EXPECT_TRUE(pw.empty());
  EXPECT_STREQ(s.domain, "");
  EXPECT_STREQ(s.userName, "ann");
  EXPECT_STREQ(s.serverUser, "ann");
  ASSERT_EQ(std::strncmp(s.password, "$1C$", 4), 0);
  char plain[80];
  ASSERT_GT(tolm_decrypt(s.password, plain, sizeof plain, 4), 0);
  EXPECT_STREQ(plain, "secret");
}

// What does not fit its setting is refused, never stored cut; the
// password is wiped either way.
TEST(QvLoginValues, NamesThatDoNotFitAreRefused) {
  const struct {
    std::string host, user;
    bool kept;
    const char* problem;
  } cases[] = {
      {"h", std::string(39, 'd') + "\\u", true, ""},
      {"h", std::string(40, 'd') + "\\u", false, "The domain is too long (at most 39 characters)"},
      {"h", "d\\" + std::string(320, 'u'), true, ""},
      {"h", std::string(321, 'u'), false, "The user name is too long (at most 320 characters)"},
      {std::string(1026, 'h'), "u", false, "The host name is too long (at most 1025 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    QvStartupSettings s{};
    qvCopySetting(s.userName, "old");
    std::string pw = "secret", problem;
    EXPECT_EQ(qvLoginWriteBack(&s, c.host, c.user, pw, &problem), c.kept);
    EXPECT_EQ(problem, c.problem);
    EXPECT_TRUE(pw.empty());
    if (c.kept) {
      EXPECT_EQ(qvLoginUserText(s), c.user);
    } else {
      EXPECT_STREQ(s.userName, "old");
      EXPECT_STREQ(s.password, "");
    }
  }
}

TEST(QvLoginDialog, ConnectWritesBackAndCancelKeeps) {
  QvStartupSettings s{};
  qvCopySetting(s.hostName, "srv1");
  qvCopySetting(s.userName, "joe");
  qvCopySetting(s.password, "old");

  Driver d{L"Login for srv1", L"dom\\ann", L"pa ss\\word"};
  std::thread t([&] { d.run(); });
  const int r = QvRunLoginDialog(&s);
  t.join();
  ASSERT_TRUE(d.found);
  EXPECT_EQ(r, 1003);
  EXPECT_EQ(d.hostShown, L"srv1");
  EXPECT_EQ(qvLoginDialogFocusAtInit(), 1006);  // the user was known
  EXPECT_STREQ(s.domain, "dom");
  EXPECT_STREQ(s.userName, "ann");
  EXPECT_STREQ(s.serverUser, "ann");
  ASSERT_EQ(std::strncmp(s.password, "$1C$", 4), 0);
  char plain[80];
  ASSERT_GT(tolm_decrypt(s.password, plain, sizeof plain, 4), 0);
  EXPECT_STREQ(plain, "pa ss\\word");

  QvStartupSettings before = s;
  Driver c{L"Login for srv1", L"x\\y", L"z"};
  c.button = IDCANCEL;
  std::thread t2([&] { c.run(); });
  EXPECT_EQ(QvRunLoginDialog(&s), IDCANCEL);
  t2.join();
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);

  // Without a user the default focus; Configure writes back too.
  QvStartupSettings e{};
  Driver g{L"Login", L"", L"p"};
  g.button = 1002;
  std::thread t3([&] { g.run(); });
  EXPECT_EQ(QvRunLoginDialog(&e), 1002);
  t3.join();
  ASSERT_TRUE(g.found);
  EXPECT_EQ(qvLoginDialogFocusAtInit(), 0);
}
