// Platform detection and the login checks against the real targets that
// tests/peers/withtargets.py starts around this program: this machine's
// own "uname -a", the login shells of two test users (qorssh's sh, one the
// check accepts, and qordash's dash, one it refuses), their FTP logins at
// the loopback vsftpd and their groups from "id".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "qap.h"
#include "qap_int.h"
#include "qap_platform.h"
#include "qap_sys.h"
#include "qap_targets.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;
using qaptest::target_env;

// A file of this machine, whichever build reads it.
std::string host_file(const std::string& path) {
#ifdef _WIN32
  return qaptest::read_all("Z:" + path);
#else
  return qaptest::read_all(path);
#endif
}

// The group number /etc/passwd gives USER.
std::string passwd_group(const std::string& user) {
  std::istringstream lines(host_file("/etc/passwd"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(user + ":", 0) != 0) continue;
    std::stringstream fields(line);
    std::string f[4];
    for (auto& x : f) std::getline(fields, x, ':');
    return f[3];
  }
  return "";
}

[[maybe_unused]] auto* const g_services =
    ::testing::AddGlobalTestEnvironment(new qaptest::Services);

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitInstInfo(ctx_.get());
    qap::copy_to(c()->Hostname, "127.0.0.1");
    qap::copy_to(c()->User, "qorssh");
    qap::copy_to(c()->Passwd, password_);
    c()->SecureFtpRexec = 1;
    std::string dir = tmp_.path().string();
    qap::copy_to(c()->TmpDir, dir);
    qap::copy_to(c()->CdDir, dir);
    qap::copy_to(c()->ProductName, "Qor");
    qap::copy_to(c()->Clan, "EN");
    fs::create_directories(tmp_.path() / "lang");
    qortest::write_file((tmp_.path() / "lang" / "Qor_EN.qlf").string(),
                        "ttqap.000118:check %s %s %s\nttqap.000116:ftp %s %s %s\n"
                        "ttqap.000119:shell ok\nttqap.000117:ftp ok\n");
    qortest::set_env("QAP_KNOWN_HOSTS", (tmp_.path() / "known_hosts").string());
    qortest::unset_env("QAP_KNOWN_HOSTS_STRICT");
    ASSERT_EQ(QapLogfileOpen(c()), 0);
  }
  void TearDown() override {
    QapLogfileClose(0, c());
    QapFreeQapData(c());
    // The users' password reached no file of this side, the logs among them.
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
      if (e.is_regular_file()) {
        EXPECT_EQ(qaptest::read_all(e.path().string()).find(password_), std::string::npos)
            << e.path();
      }
  }
  QapData* c() { return ctx_.get(); }
  std::string log() { return qaptest::read_all((tmp_.path() / "QorClient.log").string()); }
  // The rexec fixture's next connection runs its command as USER, for
  // that user and PASSWORD.
  void rexec_as(const std::string& user, const std::string& password) {
    std::string hex;
    for (unsigned char ch : password) {
      char b[3];
      std::snprintf(b, sizeof b, "%02x", ch);
      hex += b;
    }
    ASSERT_EQ(qaptest::control_request("QOR_REXEC_CONTROL", "mode run-as " + user + " " + hex),
              "ok");
  }

  std::unique_ptr<QapData> ctx_ = std::make_unique<QapData>();
  qortest::TempDir tmp_;
  std::string password_ = target_env("QOR_TEST_PASSWORD");
};

TEST_F(Login, RemoteDetectionReadsThisMachine) {
  std::string release = host_file("/proc/sys/kernel/osrelease");
  ASSERT_GE(release.size(), 3u);
  for (int secure : {1, 0}) {
    c()->SecureFtpRexec = secure;
    c()->OSType = 0;
    char text[160] = "";
    ASSERT_EQ(QapDetectPlatformType(1, text, c()), 0) << secure;
    EXPECT_STREQ(c()->PlatformDetected, "Linux");
    EXPECT_EQ(std::string(c()->PlatformType), "Linux" + release.substr(0, 3));
    EXPECT_STREQ(c()->PlatformTypeDetected, c()->PlatformType);
    EXPECT_EQ(+c()->OSType, 3);
    EXPECT_EQ(std::string(text).rfind("Linux ", 0), 0u) << text;
    EXPECT_EQ(std::strchr(text, '\n'), nullptr);
  }
  // A wrong password: -200, the platform fields as they were.
  qap::copy_to(c()->Passwd, "wrong");
  qap::copy_to(c()->PlatformType, "kept");
  char text[160] = "";
  EXPECT_EQ(QapDetectPlatformType(0, text, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -200);
  EXPECT_STREQ(c()->PlatformType, "kept");
}

TEST_F(Login, LocalDetectionNamesTheRunningSystem) {
  std::string host;
  unsigned long error = 0;
  ASSERT_TRUE(qap::sys::computer_name(&host, &error));
  qap::copy_to(c()->Hostname, host);
  char text[160] = "";
  ASSERT_EQ(QapDetectPlatformType(0, text, c()), 0);
  EXPECT_STREQ(c()->PlatformType, "Windows_NT");
  EXPECT_STREQ(c()->PlatformDetected, "Windows");
  EXPECT_EQ(+c()->OSType, 1);
  // The name follows the version the system reports (Wine's configured one).
  EXPECT_EQ(std::string(text), qap::platform::running_windows_version_name());
#ifdef _WIN32
  EXPECT_NE(std::string(text), "Unsupported Windows version");
#endif
}

TEST_F(Login, PasswordChecks) {
  const char* host = "127.0.0.1";
  // The first user: SSH and its SFTP login, then rexec and its FTP login at
  // the loopback vsftpd.
  EXPECT_EQ(QapCheckPasswd(host, 1, "qorssh", password_.c_str(), c()), 0);
  EXPECT_EQ(QapCheckPasswd(host, 0, "qorssh", password_.c_str(), c()), 0);
  EXPECT_NE(log().find("ftp ok"), std::string::npos);
  // The second: its shell is refused.
  EXPECT_EQ(QapCheckPasswd(host, 1, "qordash", password_.c_str(), c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -218);
  EXPECT_NE(log().find("For user  qordash  detected shell started by rexec: dash"),
            std::string::npos)
      << log();
  // A wrong password.
  EXPECT_EQ(QapCheckPasswd(host, 1, "qorssh", "wrong", c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -101);
  EXPECT_EQ(QapCheckPasswd(host, 0, "qorssh", "wrong", c()), -1);
  // "root" over rexec (the fixture's own root password) skips the FTP
  // login, which the FTP server would refuse.
  std::size_t before = log().size();
  rexec_as("root", "fixture-root-pw");
  EXPECT_EQ(QapCheckPasswd(host, 0, "root", "fixture-root-pw", c()), 0) << log();
  std::string tail = log().substr(before);
  EXPECT_NE(tail.find("check 127.0.0.1 root (non secure)"), std::string::npos) << tail;
  EXPECT_NE(tail.find("shell ok"), std::string::npos) << tail;
  EXPECT_EQ(tail.find("ftp "), std::string::npos) << tail;
  rexec_as("root", "fixture-root-pw");
  EXPECT_EQ(QapCheckPasswd(host, 0, "root", "not-the-password", c()), -1);
}

TEST_F(Login, GroupsFromId) {
  char group[9] = "x";
  const char* host = "127.0.0.1";
  EXPECT_EQ(QapGetGroupName(host, 1, "qorssh", password_.c_str(), group, c()), 0);
  EXPECT_EQ(std::string(group), passwd_group("qorssh"));
  EXPECT_FALSE(std::string(group).empty());
  EXPECT_EQ(QapGetGroupName(host, 0, "qorssh", password_.c_str(), group, c()), 0);
  EXPECT_EQ(std::string(group), passwd_group("qorssh"));
  EXPECT_EQ(QapGetGroupName(host, 1, "qordash", password_.c_str(), group, c()), 0);
  EXPECT_EQ(std::string(group), passwd_group("qordash"));
  EXPECT_EQ(QapGetGroupName(host, 1, "qorssh", "wrong", group, c()), 0);
  EXPECT_STREQ(group, "");
  // root's group 0 gives none.
  rexec_as("root", "fixture-root-pw");
  EXPECT_EQ(QapGetGroupName(host, 0, "root", "fixture-root-pw", group, c()), 0);
  EXPECT_STREQ(group, "");
}

}  // namespace
