// rlaunch against real targets: the loopback sshd and the rexec fixture that
// tests/peers/withtargets.py starts around this program. Under Wine the six
// exports are bound by name from rlaunch.dll, as the installation library
// binds them, and the ports reach the library through the prefix's services
// file; natively the same code is linked in and the ports come through the
// library's lookup seam. Checks of the last channel message are native only:
// under Wine that message lives in the library's own copy of the runtime.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nw_sock.h"
#include "rlaunch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "al_log.h"
#include "mbxlate.h"
#include "nw_ipc.h"
#include "rlaunch_int.h"
#endif

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

const char* const kHost = "127.0.0.1";
std::string password() { return env("QOR_TEST_PASSWORD"); }

// ---- The six exports --------------------------------------------------------------------------

struct Api {
  decltype(&RexecStart) start;
  decltype(&RexecRead) read;
  decltype(&RexecClose) close;
  decltype(&RexecSecureSsh2PasswdStart) ssh_start;
  decltype(&RexecSecureSsh2PasswdRead) ssh_read;
  decltype(&RexecSecureSsh2PasswdClose) ssh_close;
};
Api g_api{};

#ifdef _WIN32
template <typename F>
void bind(HMODULE library, const char* name, F* cell) {
  *cell = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  ASSERT_NE(*cell, nullptr) << name;
}
#endif

// The services file of the Wine prefix gets "ssh" and "exec" lines for the
// fixtures while this program runs; what it held is put back afterwards.
class Targets : public ::testing::Environment {
 public:
  void SetUp() override {
#ifdef _WIN32
    char dir[MAX_PATH];
    GetSystemDirectoryA(dir, sizeof dir);
    path_ = std::string(dir) + "\\drivers\\etc\\services";
    std::ifstream in(path_, std::ios::binary);
    had_ = static_cast<bool>(in);
    std::stringstream s;
    s << in.rdbuf();
    original_ = s.str();
    in.close();
    std::string kept;
    std::istringstream lines(original_);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ssh", 0) != 0 && line.rfind("exec", 0) != 0) kept += line + "\n";
    kept += "ssh " + env("QOR_SSH_PORT") + "/tcp\nexec " + env("QOR_REXEC_PORT") + "/tcp\n";
    std::ofstream(path_, std::ios::binary) << kept;
    HMODULE library = LoadLibraryA("rlaunch.dll");
    ASSERT_NE(library, nullptr) << GetLastError();
    bind(library, "RexecStart", &g_api.start);
    bind(library, "RexecRead", &g_api.read);
    bind(library, "RexecClose", &g_api.close);
    bind(library, "RexecSecureSsh2PasswdStart", &g_api.ssh_start);
    bind(library, "RexecSecureSsh2PasswdRead", &g_api.ssh_read);
    bind(library, "RexecSecureSsh2PasswdClose", &g_api.ssh_close);
#else
    rlaunch_seam_set_port("ssh", std::atoi(env("QOR_SSH_PORT").c_str()));
    rlaunch_seam_set_port("exec", std::atoi(env("QOR_REXEC_PORT").c_str()));
    g_api = {RexecStart, RexecRead, RexecClose, RexecSecureSsh2PasswdStart,
             RexecSecureSsh2PasswdRead, RexecSecureSsh2PasswdClose};
#endif
  }
  void TearDown() override {
#ifdef _WIN32
    if (had_) std::ofstream(path_, std::ios::binary) << original_;
#endif
  }

#ifdef _WIN32
 private:
  std::string path_, original_;
  bool had_ = false;
#endif
};
[[maybe_unused]] auto* const g_targets = ::testing::AddGlobalTestEnvironment(new Targets);

// The fingerprint as the test computes it: the SHA-1 of the pinned host
// key's blob, read from the public key file.
std::string expected_fingerprint() {
  std::ifstream in(env("QOR_SSH_HOSTKEY"));
  std::string type, blob64;
  in >> type >> blob64;
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> blob;
  unsigned bits = 0;
  int count = 0;
  for (char c : blob64) {
    std::size_t v = alphabet.find(c);
    if (v == std::string::npos) break;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      blob.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
    }
  }
  unsigned char hash[SHA_DIGEST_LENGTH];
  SHA1(blob.data(), blob.size(), hash);
  std::string text;
  char part[4];
  for (unsigned char b : hash) {
    std::snprintf(part, sizeof part, text.empty() ? "%02X" : ":%02X", b);
    text += part;
  }
  return text;
}

// Handles and sessions this process holds: open descriptors natively, the
// handle count under Wine.
long held_handles() {
#ifdef _WIN32
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return static_cast<long>(n);
#else
  long n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
#endif
}

// One line to the rexec fixture's control port, its one-line answer.
std::string control(const std::string& line) {
  char host[64] = "127.0.0.1";
  std::intptr_t s =
      SockTcpConnect(host, sizeof host, std::atoi(env("QOR_REXEC_CONTROL").c_str()), 0);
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
// the installation library polls them; bounded so that a fault cannot hang.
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
  std::vector<char> buffer(16384);
  while (d.out_end == 0 || d.err_end == 0) {
    bool any = false;
    for (int stream : {1, 2}) {
      int& end = stream == 1 ? d.out_end : d.err_end;
      if (end != 0) continue;
      int n = read(stream, buffer.data(), static_cast<int>(buffer.size()));
      if (n > 0) (stream == 1 ? d.out : d.err).append(buffer.data(), static_cast<std::size_t>(n));
      if (n < 0) end = n;
      any = any || n != 0;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      d.timed_out = true;
      break;
    }
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
               const std::string& user = "qorssh", const std::string& pass = password(),
               const char* host = kHost) {
  EXPECT_EQ(control("mode " + mode), "ok");
  RexecRun r;
  r.started = g_api.start(host, user.c_str(), pass.c_str(), command.c_str(), &r.command,
                          error_socket ? &r.error : nullptr);
  if (r.started == 1) {
    r.drained = drain(
        [&](int stream, char* b, int n) { return g_api.read(stream == 1 ? r.command : r.error, b, n); },
        error_socket);
    EXPECT_EQ(g_api.close(r.command), 1);
    if (error_socket) {
      EXPECT_EQ(g_api.close(r.error), 1);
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

  // With one the service connects back to the port it was sent; the command
  // runs as the fixture's user in the fixture's directory.
  RexecRun split = rexec("printf out; printf err >&2; id -un >&2; pwd", true);
  ASSERT_EQ(split.started, 1);
  EXPECT_EQ(split.drained.out.substr(0, 3), "out");
  EXPECT_EQ(split.drained.out.find("/work\n"), split.drained.out.size() - 6) << split.drained.out;
  EXPECT_EQ(split.drained.err, "errqorssh\n");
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

#ifndef _WIN32
// The reports of this process (natively the library reports here).
std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}
bool reported(const std::string& text) {
  for (const std::string& r : g_reports)
    if (r == text) return true;
  return false;
}
#endif

TEST(RlaunchRexec, RefusedStarts) {
  struct Case {
    const char* what;
    std::string mode, pass;
    bool error_socket;
    int message_class;  // of the last channel message (native only)
    const char* message;
    std::string report;  // one report is this text (native only; "" none checked)
  };
  const std::string hex = "5065726d697373696f6e2064656e6965642e0a";  // "Permission denied.\n"
  const Case cases[] = {
      {"service answers instead of connecting back", "protocol", password(), true, 1, "",
       "protocol failure"},
      {"status 1 with a text", "status 1 " + hex, password(), false, 2, "login error",
       "Permission denied."},
      {"status 255 without a text", "status 255 -", password(), false, 2, "login error", ""},
      {"wrong password", "run", "wrong", true, 2, "login error", "Login incorrect."},
      {"an error text of 400 bytes without a newline", "status 1 " + std::string(800, '6'),
       password(), false, 2, "login error", std::string(255, 'f')},
      {"the connection drops after the port text", "drop-port", password(), true, 1, "",
       "protocol failure"},
      {"the connection drops after the request", "drop-request", password(), false, 3,
       "recv() failed: error 0", "recv() failed: error 0"},
      {"no connect-back within REXEC_TIMEOUT", "never", password(), true, 3,
       "no connect-back from the rexec service within 4 seconds (REXEC_TIMEOUT)", ""},
  };
  for (const Case& c : cases) {
#ifndef _WIN32
    g_reports.clear();
    log_set_message_hook(collect);
#endif
    RexecRun r = rexec("echo never", c.error_socket, c.mode, "qorssh", c.pass);
#ifndef _WIN32
    log_set_message_hook(nullptr);
    if (!c.report.empty()) {
      EXPECT_TRUE(reported(c.report)) << c.what;
    }
#endif
    EXPECT_EQ(r.started, 0) << c.what;
    EXPECT_EQ(r.command, -1) << c.what;
    if (c.error_socket) {
      EXPECT_EQ(r.error, -1) << c.what;
    }
#ifndef _WIN32
    EXPECT_EQ(ipc_get_message_class(), c.message_class) << c.what;
    EXPECT_STREQ(ipc_get_message(), c.message) << c.what;
#endif
  }
}

TEST(RlaunchRexec, ReadResults) {
  EXPECT_EQ(control("mode run"), "ok");
  std::intptr_t s = -1;
  ASSERT_EQ(g_api.start(kHost, "qorssh", password().c_str(), "read x; echo late", &s, nullptr), 1);
  char buffer[64];
  // The command waits for input until we close our side: nothing waiting.
  EXPECT_EQ(g_api.read(s, buffer, sizeof buffer), 0);
  SockShutdown(s, 1);
  Drained d = drain([&](int, char* b, int n) { return g_api.read(s, b, n); }, false);
  EXPECT_EQ(d.out, "late\n");
  EXPECT_EQ(d.out_end, -1);
  EXPECT_EQ(g_api.read(s, buffer, sizeof buffer), -1) << "the end is reported again";
  EXPECT_EQ(g_api.close(s), 1);

  // A reset connection is an error, final for the stream.
  EXPECT_EQ(control("mode reset"), "ok");
  ASSERT_EQ(g_api.start(kHost, "qorssh", password().c_str(), "true", &s, nullptr), 1);
  d = drain([&](int, char* b, int n) { return g_api.read(s, b, n); }, false);
#ifndef _WIN32
  EXPECT_EQ(d.out_end, -2);
  EXPECT_EQ(std::string(ipc_get_message()).rfind("recv() failed: error ", 0), 0u)
      << ipc_get_message();
#else
  // Wine's sockets report the reset peer as an orderly close.
  EXPECT_EQ(d.out_end, -1);
#endif
  EXPECT_EQ(g_api.close(s), 1);
  // What is not a socket is an error on both platforms.
  EXPECT_EQ(g_api.read(static_cast<std::intptr_t>(-1), buffer, sizeof buffer), -2);
  EXPECT_EQ(g_api.close(static_cast<std::intptr_t>(-1)), 0) << "the close failed";

  // Reads that could not tell the end from nothing: refused, and the
  // stream goes on.
  EXPECT_EQ(control("mode run"), "ok");
  ASSERT_EQ(g_api.start(kHost, "qorssh", password().c_str(), "printf ab", &s, nullptr), 1);
  EXPECT_EQ(g_api.read(s, nullptr, 10), -2);
  EXPECT_EQ(g_api.read(s, buffer, 0), -2);
  std::string got;
  for (int i = 0; i < 2000 && got.size() < 2; ++i) {
    int n = g_api.read(s, buffer, 1);
    ASSERT_GE(n, 0);
    if (n == 1) got += buffer[0];
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got, "ab");
  EXPECT_EQ(g_api.close(s), 1);
}

TEST(RlaunchRexec, CallerInput) {
  // A host name of 1,000 characters is no host; a command of 100 KB goes
  // whole; without a place for the command socket nothing starts.
  RexecRun r = rexec("true", true, "run", "qorssh", password(), std::string(1000, 'h').c_str());
  EXPECT_EQ(r.started, 0);
  EXPECT_EQ(r.command, -1);
  EXPECT_EQ(r.error, -1);
#ifndef _WIN32
  EXPECT_STREQ(ipc_get_message(), "invalid sockfd");
#endif
  std::string command = ": " + std::string(100 * 1024, 'k') + "; echo whole";
  r = rexec(command, true);
  ASSERT_EQ(r.started, 1);
  EXPECT_EQ(r.drained.out, "whole\n");
  EXPECT_NE(control("last").find("\"command_length\": " + std::to_string(command.size())),
            std::string::npos);
  std::intptr_t error = -2;
  EXPECT_EQ(g_api.start(kHost, "qorssh", password().c_str(), "true", nullptr, &error), 0);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(g_api.start(kHost, nullptr, password().c_str(), "true", &error, nullptr), 0);
  EXPECT_EQ(error, -1);
}

TEST(RlaunchRexec, RefusedConnect) {
  // Nothing listens on 127.0.0.3: the connect is refused (after its
  // retries) and the last message says so.
  RexecRun r = rexec("true", false, "run", "qorssh", password(), "127.0.0.3");
  EXPECT_EQ(r.started, 0);
  EXPECT_EQ(r.command, -1);
#ifndef _WIN32
  EXPECT_EQ(ipc_get_message_class(), 3);
  EXPECT_STREQ(ipc_get_message(), "invalid sockfd");
#endif
}

#ifndef _WIN32
TEST(RlaunchRexec, CloseUnloadsTheConverter) {
  // A conversion binds the converter; RexecClose lets go of it, and the
  // next conversion binds it again.
  MbxlateInitialize(0, 0);
  ASSERT_NE(MbxlateGetState(), MBXLATE_NOT_LOADED);
  RexecRun r = rexec("true", false);
  ASSERT_EQ(r.started, 1);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_NOT_LOADED);
  MbxlateInitialize(0, 0);
  EXPECT_EQ(MbxlateGetState(), MBXLATE_BOUND);
}
#endif

// ---- SSH2 -------------------------------------------------------------------------------------

struct SshRun {
  int started = 0;
  std::intptr_t socket = -2;
  _LIBSSH2_SESSION* session = nullptr;
  _LIBSSH2_CHANNEL* channel = nullptr;
  char fingerprint[64];
  char error[512];
  Drained drained;
  // Marks, so that a test sees what the start wrote and where it stopped.
  SshRun() {
    std::memset(fingerprint, '#', sizeof fingerprint);
    std::memset(error, '#', sizeof error);
  }
  std::string fingerprint_text() const { return std::string(fingerprint, strnlen(fingerprint, 64)); }
};

SshRun ssh(const std::string& user, const std::string& command,
           const std::string& pass = password(), int fingerprint_size = 60,
           const char* host = kHost) {
  SshRun r;
  r.started = g_api.ssh_start(host, user.c_str(), pass.c_str(), command.c_str(), &r.socket,
                              &r.session, &r.channel, r.fingerprint, fingerprint_size, r.error,
                              static_cast<int>(sizeof r.error));
  if (r.started == 1) {
    r.drained = drain(
        [&](int stream, char* b, int n) { return g_api.ssh_read(r.session, r.channel, stream, b, n); },
        true);
    EXPECT_EQ(g_api.ssh_close(r.socket, r.session, r.channel), 1);
  }
  return r;
}

TEST(RlaunchSsh2, LoginsRunTheCommandWithBothStreams) {
  // qorssh is offered a password login, qorkbd only keyboard-interactive
  // (the server's PAM asks for the password).
  const std::string fingerprint = expected_fingerprint();
  ASSERT_EQ(fingerprint.size(), 59u);
  for (const char* user : {"qorssh", "qorkbd"}) {
    SshRun r = ssh(user, "echo out; echo err >&2; id -un");
    ASSERT_EQ(r.started, 1) << user << ": " << r.error;
    EXPECT_EQ(r.drained.out, std::string("out\n") + user + "\n") << user;
    EXPECT_EQ(r.drained.err, "err\n") << user;
    EXPECT_EQ(r.drained.out_end, -1);
    EXPECT_EQ(r.drained.err_end, -1);
    EXPECT_EQ(r.fingerprint_text(), fingerprint) << user;
  }
}

TEST(RlaunchSsh2, WhatTheCommandLeavesOnItsStreams) {
  struct Case {
    const char* what;
    std::string command;
    std::size_t out, err;  // bytes
  };
  const Case cases[] = {
      {"standard error only", "printf 12345 >&2", 0, 5},
      {"an end without data", "true", 0, 0},
      {"3 MB and 70 KB", "head -c 3000000 /dev/zero | tr '\\0' x; head -c 70000 /dev/zero >&2",
       3000000, 70000},
  };
  for (const Case& c : cases) {
    SshRun r = ssh("qorssh", c.command);
    ASSERT_EQ(r.started, 1) << r.error;
    EXPECT_FALSE(r.drained.timed_out) << c.what;
    EXPECT_EQ(r.drained.out.size(), c.out) << c.what;
    EXPECT_EQ(r.drained.err.size(), c.err) << c.what;
    EXPECT_EQ(r.drained.out_end, -1) << c.what;
    EXPECT_EQ(r.drained.err_end, -1) << c.what;
  }
}

TEST(RlaunchSsh2, ChannelClosedWhileReading) {
  // The command ends the server's side of the session under the reader:
  // the streams end in -2 (or -1 for one already at its end), never hang.
  SshRun r = ssh("qorssh", "echo first; sleep 0.3; kill -9 $PPID; sleep 5");
  ASSERT_EQ(r.started, 1) << r.error;
  EXPECT_FALSE(r.drained.timed_out);
  EXPECT_EQ(r.drained.out, "first\n");
  EXPECT_TRUE(r.drained.out_end == -2 || r.drained.err_end == -2)
      << r.drained.out_end << " " << r.drained.err_end;
#ifndef _WIN32
  EXPECT_NE(std::string(ipc_get_message()).find("(libssh2 errno -"), std::string::npos)
      << ipc_get_message();
#endif
}

TEST(RlaunchSsh2, FailedStartsSayWhyAndStillShowTheHostKey) {
  struct Case {
    const char* user;
    std::string pass;
    const char* message;  // the last channel message (native only), null: not checked
  };
  const Case cases[] = {
      {"qorssh", "wrong", nullptr},
      {"qorkbd", "wrong", nullptr},
      // Public key only: neither method this library knows is offered.
      {"qornone", password(),
       "Host does not support ssh2 password or keyboard interactive authentication"},
  };
  const std::string fingerprint = expected_fingerprint();
  for (const Case& c : cases) {
    SshRun r = ssh(c.user, "echo never", c.pass);
    EXPECT_EQ(r.started, 0) << c.user;
    std::string error = r.error;
    EXPECT_EQ(error.rfind(std::string("user ") + c.user + ", ", 0), 0u) << error;
    EXPECT_NE(error.find(" (libssh2 errno -"), std::string::npos) << error;
    EXPECT_EQ(error.find(c.pass), std::string::npos) << "the password shows: " << error;
    EXPECT_EQ(r.fingerprint_text(), fingerprint) << c.user;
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

TEST(RlaunchSsh2, FingerprintCutToItsBuffer) {
  const std::string whole = expected_fingerprint();
  for (int size : {60, 59, 10, 1, 0}) {
    SshRun r = ssh("qorssh", "true", password(), size);
    ASSERT_EQ(r.started, 1) << r.error;
    std::size_t kept = size > 0 ? static_cast<std::size_t>(size - 1) : 0;
    if (size > 0) {
      EXPECT_EQ(std::string(r.fingerprint), whole.substr(0, kept)) << size;
    }
    EXPECT_EQ(r.fingerprint[size], '#') << "written past " << size;
    if (size == 0) {
      EXPECT_EQ(r.fingerprint[0], '#') << "a size of 0 writes nothing";
    }
  }
}

TEST(RlaunchSsh2, StreamNumbers) {
  // 1 is standard output; 2, and any other value, standard error.
  for (int other : {2, 0, 7}) {
    SshRun r;
    ASSERT_EQ(g_api.ssh_start(kHost, "qorssh", password().c_str(), "printf O; printf E >&2",
                              &r.socket, &r.session, &r.channel, r.fingerprint, 60, r.error, 512),
              1)
        << r.error;
    Drained d = drain(
        [&](int stream, char* b, int n) {
          return g_api.ssh_read(r.session, r.channel, stream == 1 ? 1 : other, b, n);
        },
        true);
    EXPECT_EQ(d.out, "O");
    EXPECT_EQ(d.err, "E") << other;
    EXPECT_EQ(g_api.ssh_close(r.socket, r.session, r.channel), 1);
  }
}

TEST(RlaunchSsh2, CallerInput) {
  // Null buffers and sizes 0 and 1 for the texts; a command of 100 KB; no
  // user.
  SshRun r;
  ASSERT_EQ(g_api.ssh_start(kHost, "qorssh", password().c_str(), "true", &r.socket, &r.session,
                            &r.channel, nullptr, 60, nullptr, 512),
            1);
  char buffer[8];
  EXPECT_EQ(g_api.ssh_read(r.session, r.channel, 1, nullptr, 8), -2);
  EXPECT_EQ(g_api.ssh_read(r.session, r.channel, 1, buffer, 0), -2);
  EXPECT_EQ(g_api.ssh_close(r.socket, r.session, r.channel), 1);

  // qornone fails without the server's delay after a wrong password.
  SshRun one;
  EXPECT_EQ(g_api.ssh_start(kHost, "qornone", "x", "true", &one.socket, &one.session,
                            &one.channel, one.fingerprint, 1, one.error, 1),
            0);
  EXPECT_EQ(one.error[0], '\0');
  EXPECT_EQ(one.error[1], '#');
  EXPECT_EQ(one.fingerprint[0], '\0');
  EXPECT_EQ(one.fingerprint[1], '#');
  SshRun none;
  EXPECT_EQ(g_api.ssh_start(kHost, "qornone", "x", "true", &none.socket, &none.session,
                            &none.channel, none.fingerprint, 0, none.error, 0),
            0);
  EXPECT_EQ(none.error[0], '#');
  EXPECT_EQ(none.fingerprint[0], '#');

  // A command of 100 KB does not fit the largest packet libssh2 sends: a
  // clear refusal, every handle released.
  std::string command = ": " + std::string(100 * 1024, 'k') + "; echo whole";
  SshRun big = ssh("qorssh", command);
  EXPECT_EQ(big.started, 0);
  EXPECT_STREQ(big.error, "user qorssh, Unable to send channel request (libssh2 errno -34)");
  EXPECT_EQ(big.socket, -1);
  EXPECT_EQ(big.session, nullptr);
  EXPECT_EQ(big.channel, nullptr);

  SshRun null_user;
  EXPECT_EQ(g_api.ssh_start(kHost, nullptr, "x", "true", &null_user.socket, &null_user.session,
                            &null_user.channel, null_user.fingerprint, 60, null_user.error, 512),
            0);
  EXPECT_STREQ(null_user.error, "no host, user, password or command given");
  EXPECT_EQ(null_user.socket, -1);
}

TEST(RlaunchSsh2, RefusedConnects) {
  // Nothing listens on 127.0.0.3 (the retries take seconds); a host name of
  // 1,000 characters is no host at all.
  for (const std::string& host : {std::string("127.0.0.3"), std::string(1000, 'h')}) {
    SshRun r = ssh("qorssh", "true", password(), 60, host.c_str());
    EXPECT_EQ(r.started, 0);
    EXPECT_STREQ(r.error, "SockTcpConnect fails, see eventviewer for cause");
    EXPECT_EQ(r.fingerprint[0], '\0') << "the fingerprint is emptied";
    EXPECT_EQ(r.socket, -1);
  }
}

#ifndef _WIN32
TEST(RlaunchSsh2, SilentServerMeetsTheBound) {
  // The rexec fixture's port stands for an SSH server that never answers
  // the handshake: the start gives up after REXEC_TIMEOUT and says so.
  // Natively only: under Wine the library keeps the port it read first.
  rlaunch_seam_set_port("ssh", std::atoi(env("QOR_REXEC_PORT").c_str()));
  auto begin = std::chrono::steady_clock::now();
  SshRun r = ssh("qorssh", "true");
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::steady_clock::now() - begin)
                     .count();
  rlaunch_seam_set_port("ssh", std::atoi(env("QOR_SSH_PORT").c_str()));
  EXPECT_EQ(r.started, 0);
  std::string error = r.error;
  EXPECT_NE(error.find("(libssh2 errno -9); no answer within 4 seconds (REXEC_TIMEOUT)"),
            std::string::npos)
      << error;
  EXPECT_LT(seconds, 30);
  EXPECT_EQ(r.socket, -1);
  EXPECT_EQ(r.session, nullptr);
}
#endif

TEST(RlaunchSsh2, ManyCommandsLeaveNothingBehind) {
  // Warm up once (the first start loads what stays loaded), then 200
  // commands in a row: the handle count comes back to where it was.
  SshRun first = ssh("qorssh", "true");
  ASSERT_EQ(first.started, 1) << first.error;
  long before = held_handles();
  for (int i = 0; i < 200; ++i) {
    SshRun r = ssh("qorssh", "echo " + std::to_string(i));
    ASSERT_EQ(r.started, 1) << i << ": " << r.error;
    ASSERT_EQ(r.drained.out, std::to_string(i) + "\n");
  }
  EXPECT_LE(held_handles(), before + 2);
}

}  // namespace
