// rlaunch against real targets: the loopback sshd and the rexec fixture that
// tests/peers/withtargets.py starts around this program. Under Wine the
// library is rlaunch.dll, reached through its exports, and the ports reach
// it through the Windows services database as an administrator would set
// them; natively the same code is linked in and the ports come through the
// library's test seam.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "nw_sock.h"
#include "rlaunch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "nw_ipc.h"
#include "rlaunch_int.h"
#endif

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

const std::string kHost = "127.0.0.1";
std::string password() { return env("QOR_TEST_PASSWORD"); }

#ifdef _WIN32
// The services database of the Wine prefix, with "ssh" and "exec" pointing
// at the fixtures while this program runs and restored afterwards.
class ServicesFile : public ::testing::Environment {
 public:
  void SetUp() override {
    char dir[MAX_PATH];
    GetSystemDirectoryA(dir, sizeof dir);
    path_ = std::string(dir) + "\\drivers\\etc\\services";
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    original_ = s.str();
    had_ = static_cast<bool>(in);
    std::string kept;
    std::istringstream lines(original_);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ssh", 0) != 0 && line.rfind("exec", 0) != 0) kept += line + "\n";
    kept += "ssh " + env("QOR_SSH_PORT") + "/tcp\nexec " + env("QOR_REXEC_PORT") + "/tcp\n";
    std::ofstream(path_, std::ios::binary) << kept;
  }
  void TearDown() override {
    if (had_) std::ofstream(path_, std::ios::binary) << original_;
  }

 private:
  std::string path_, original_;
  bool had_ = false;
};
#else
class ServicesFile : public ::testing::Environment {
 public:
  void SetUp() override {
    rlaunch_seam_set_port("ssh", std::atoi(env("QOR_SSH_PORT").c_str()));
    rlaunch_seam_set_port("exec", std::atoi(env("QOR_REXEC_PORT").c_str()));
  }
};
#endif
[[maybe_unused]] auto* const g_services = ::testing::AddGlobalTestEnvironment(new ServicesFile);

// One line to the rexec fixture's control port, its one-line answer.
std::string control(const std::string& line) {
  char host[64] = "127.0.0.1";
  std::intptr_t s = SockTcpConnect(host, sizeof host, std::atoi(env("QOR_REXEC_CONTROL").c_str()), 0);
  if (s == -1) return "<no control connection>";
  std::string text = line + "\n";
  SockSend(text.data(), s, static_cast<long>(text.size()), 10, nullptr);
  std::string answer;
  char c;
  while (SockRecv(s, &c, 1, 10, nullptr) == 1 && c != '\n') answer += c;
  SockClose(s);
  return answer;
}

// Everything both streams deliver until each reports -1 (or -2), polled as
// the installation library polls them; bounded so a fault cannot hang.
struct Drained {
  std::string out, err;
  int out_end = 0, err_end = 0;
  bool timed_out = false;
};
template <typename Read>
Drained drain(Read read, bool two_streams) {
  Drained d;
  if (!two_streams) d.err_end = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[16384];
  while (d.out_end == 0 || d.err_end == 0) {
    bool any = false;
    for (int stream : {1, 2}) {
      int& end = stream == 1 ? d.out_end : d.err_end;
      if (end != 0) continue;
      int n = read(stream, buffer, static_cast<int>(sizeof buffer));
      if (n > 0) (stream == 1 ? d.out : d.err).append(buffer, static_cast<std::size_t>(n));
      if (n < 0) end = n;
      any = any || n != 0;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      d.timed_out = true;
      break;
    }
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return d;
}

// ---- rexec ------------------------------------------------------------------------------------

struct RexecRun {
  int started = 0;
  std::intptr_t command = -2, error = -2;
  Drained drained;
};

RexecRun rexec(const std::string& command, bool error_socket, const std::string& mode = "run",
               const std::string& user = "qorssh", const std::string& pass = password()) {
  EXPECT_EQ(control("mode " + mode), "ok");
  RexecRun r;
  r.started = RexecStart(kHost.c_str(), user.c_str(), pass.c_str(), command.c_str(), &r.command,
                         error_socket ? &r.error : nullptr);
  if (r.started == 1) {
    r.drained = drain(
        [&](int stream, char* b, int n) { return RexecRead(stream == 1 ? r.command : r.error, b, n); },
        error_socket);
    EXPECT_EQ(RexecClose(r.command), 1);
    if (error_socket) {
      EXPECT_EQ(RexecClose(r.error), 1);
    }
  }
  return r;
}

TEST(RlaunchRexec, StreamsWithAndWithoutTheErrorSocket) {
  // Without an error socket the port text is a single NUL and standard
  // error shares the command socket.
  RexecRun shared = rexec("echo out; echo err >&2", false);
  ASSERT_EQ(shared.started, 1);
  EXPECT_EQ(shared.error, -2) << "the null out-parameter was written";
  EXPECT_NE(shared.drained.out.find("out\n"), std::string::npos) << shared.drained.out;
  EXPECT_NE(shared.drained.out.find("err\n"), std::string::npos) << shared.drained.out;
  EXPECT_EQ(shared.drained.out_end, -1);
  std::string last = control("last");
  EXPECT_NE(last.find("\"port\": \"\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"password_ok\": true"), std::string::npos) << last;

  // With one the service connects back to the port it was sent.
  RexecRun split = rexec("printf out; printf err >&2", true);
  ASSERT_EQ(split.started, 1);
  EXPECT_EQ(split.drained.out, "out");
  EXPECT_EQ(split.drained.err, "err");
  EXPECT_EQ(split.drained.out_end, -1);
  EXPECT_EQ(split.drained.err_end, -1);
  last = control("last");
  EXPECT_EQ(last.find("\"port\": \"\""), std::string::npos) << last;
}

TEST(RlaunchRexec, OnlyTheCommandPeerBecomesTheErrorSocket) {
  // A stranger connecting back first is turned away; the service's own
  // connection carries standard error.
  RexecRun r = rexec("echo err >&2", true, "intruder");
  ASSERT_EQ(r.started, 1);
  EXPECT_EQ(r.drained.err, "err\n");
  std::string last = control("last");
  EXPECT_NE(last.find("\"intruder_connected\": true"), std::string::npos) << last;
}

TEST(RlaunchRexec, RefusedStarts) {
  struct Case {
    const char* what;
    std::string mode, user, pass;
    bool error_socket;
    const char* message;  // the last channel message (native only)
  };
  const Case cases[] = {
      {"service answers instead of connecting back", "protocol", "qorssh", password(), true, ""},
      {"login refused with a text", "deny Permission denied.", "qorssh", password(), false,
       "login error"},
      {"wrong password", "run", "qorssh", "wrong", true, "login error"},
      {"error text without a newline", "longtext 400", "qorssh", password(), false,
       "login error"},
  };
  for (const Case& c : cases) {
    RexecRun r = rexec("echo never", c.error_socket, c.mode, c.user, c.pass);
    EXPECT_EQ(r.started, 0) << c.what;
    EXPECT_EQ(r.command, -1) << c.what;
    if (c.error_socket) {
      EXPECT_EQ(r.error, -1) << c.what;
    }
#ifndef _WIN32
    EXPECT_STREQ(ipc_get_message(), c.message) << c.what;
    if (*c.message) {
      EXPECT_EQ(ipc_get_message_class(), 2) << c.what;
    }
#endif
  }
}

TEST(RlaunchRexec, ReadsNeverWait) {
  EXPECT_EQ(control("mode run"), "ok");
  std::intptr_t s = -1;
  ASSERT_EQ(RexecStart(kHost.c_str(), "qorssh", password().c_str(), "read x; echo late", &s,
                       nullptr),
            1);
  char buffer[64];
  // The command waits for input that never comes until we close our side.
  EXPECT_EQ(RexecRead(s, buffer, sizeof buffer), 0);
  SockShutdown(s, 1);
  Drained d = drain([&](int, char* b, int n) { return RexecRead(s, b, n); }, false);
  EXPECT_EQ(d.out, "late\n");
  EXPECT_EQ(d.out_end, -1);
  EXPECT_EQ(RexecRead(s, buffer, sizeof buffer), -1) << "the end is reported again";
  EXPECT_EQ(RexecClose(s), 1);
}

// ---- SSH2 -------------------------------------------------------------------------------------

struct SshRun {
  int started = 0;
  std::intptr_t socket = -2;
  _LIBSSH2_SESSION* session = nullptr;
  _LIBSSH2_CHANNEL* channel = nullptr;
  char fingerprint[60];
  char error[512] = "";
  Drained drained;
  // Marks, so that a test sees what the start wrote and where it stopped.
  SshRun() {
    std::memset(fingerprint, '#', sizeof fingerprint - 1);
    fingerprint[sizeof fingerprint - 1] = '\0';
  }
};

SshRun ssh(const std::string& user, const std::string& command,
           const std::string& pass = password(), int fingerprint_size = 60) {
  SshRun r;
  r.started = RexecSecureSsh2PasswdStart(kHost.c_str(), user.c_str(), pass.c_str(),
                                         command.c_str(), &r.socket, &r.session, &r.channel,
                                         r.fingerprint, fingerprint_size, r.error,
                                         static_cast<int>(sizeof r.error));
  if (r.started == 1) {
    r.drained = drain(
        [&](int stream, char* b, int n) {
          return RexecSecureSsh2PasswdRead(r.session, r.channel, stream, b, n);
        },
        true);
    EXPECT_EQ(RexecSecureSsh2PasswdClose(r.socket, r.session, r.channel), 1);
  }
  return r;
}

TEST(RlaunchSsh2, LoginsRunTheCommandWithBothStreams) {
  // qorssh is offered a password login, qorkbd only keyboard-interactive
  // (the server's PAM asks for the password).
  for (const char* user : {"qorssh", "qorkbd"}) {
    SshRun r = ssh(user, "echo out; echo err >&2; echo $USER");
    ASSERT_EQ(r.started, 1) << user << ": " << r.error;
    EXPECT_EQ(r.drained.out, std::string("out\n") + user + "\n") << user;
    EXPECT_EQ(r.drained.err, "err\n") << user;
    EXPECT_EQ(r.drained.out_end, -1);
    EXPECT_EQ(r.drained.err_end, -1);
    EXPECT_EQ(std::string(r.fingerprint), env("QOR_SSH_FINGERPRINT")) << user;
  }
}

TEST(RlaunchSsh2, LargeOutputArrivesWhole) {
  SshRun r = ssh("qorssh", "head -c 3000000 /dev/zero | tr '\\0' x; head -c 70000 /dev/zero >&2");
  ASSERT_EQ(r.started, 1) << r.error;
  EXPECT_FALSE(r.drained.timed_out);
  EXPECT_EQ(r.drained.out.size(), 3000000u);
  EXPECT_EQ(r.drained.out.find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(r.drained.err.size(), 70000u);
}

TEST(RlaunchSsh2, FailedStartsSayWhyAndStillShowTheHostKey) {
  struct Case {
    const char* user;
    std::string pass;
    std::string error;    // the error text begins so
    const char* message;  // the last channel message (native only), null: not checked
  };
  const Case cases[] = {
      {"qorssh", "wrong", "user qorssh, ", nullptr},
      {"qorkbd", "wrong", "user qorkbd, ", nullptr},
      {"qornone", password(), "user qornone, ",
       "Host does not support ssh2 password or keyboard interactive authentication"},
  };
  for (const Case& c : cases) {
    SshRun r = ssh(c.user, "echo never", c.pass);
    EXPECT_EQ(r.started, 0) << c.user;
    EXPECT_EQ(std::string(r.error).rfind(c.error, 0), 0u) << r.error;
    EXPECT_NE(std::string(r.error).find(" (libssh2 errno -"), std::string::npos) << r.error;
    EXPECT_EQ(std::string(r.fingerprint), env("QOR_SSH_FINGERPRINT")) << c.user;
    EXPECT_EQ(r.socket, -1);
    EXPECT_EQ(r.session, nullptr);
    EXPECT_EQ(r.channel, nullptr);
#ifndef _WIN32
    if (c.message) {
      EXPECT_STREQ(ipc_get_message(), c.message);
    }
#endif
  }
}

TEST(RlaunchSsh2, ShortFingerprintBufferHoldsItsBeginning) {
  SshRun r = ssh("qorssh", "true", password(), 12);
  ASSERT_EQ(r.started, 1) << r.error;
  EXPECT_EQ(std::string(r.fingerprint), env("QOR_SSH_FINGERPRINT").substr(0, 11));
  EXPECT_EQ(r.fingerprint[12], '#') << "nothing written past the buffer";
}

TEST(RlaunchSsh2, StreamNumbers) {
  // 1 is standard output; 2, and any other value, standard error.
  for (int other : {2, 0, 7}) {
    SshRun r;
    ASSERT_EQ(RexecSecureSsh2PasswdStart(kHost.c_str(), "qorssh", password().c_str(),
                                         "printf O; printf E >&2", &r.socket, &r.session,
                                         &r.channel, r.fingerprint, 60, r.error, 512),
              1)
        << r.error;
    Drained d = drain(
        [&](int stream, char* b, int n) {
          return RexecSecureSsh2PasswdRead(r.session, r.channel, stream == 1 ? 1 : other, b, n);
        },
        true);
    EXPECT_EQ(d.out, "O");
    EXPECT_EQ(d.err, "E") << other;
    EXPECT_EQ(RexecSecureSsh2PasswdClose(r.socket, r.session, r.channel), 1);
  }
}

}  // namespace
