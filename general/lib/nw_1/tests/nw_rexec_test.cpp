// The rexec exchange over a scripted service: what the client sends with
// and without an error socket, the connect-back (only the command peer is
// taken, the wait bounded), and the service's answers (status bytes, error
// texts of every length, drops at each step), with the reports and the last
// channel message each one leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_log.h"
#include "nw_ipc.h"
#include "nw_login.h"

namespace {

std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}
std::string reports() {
  std::string all;
  for (const std::string& r : g_reports) all += r + "|";
  return all;
}

constexpr std::intptr_t kListener = 100;
constexpr std::intptr_t kCommand = 7;

// One scripted service. Its answer is IN; the client's bytes go to OUT
// until SEND_LIMIT bytes have gone (then a send fails, as on a dropped
// connection). The connect-back: EVENTS, one letter a wait: 'P' the command
// peer connects, 'S' a stranger does, 'M' the peer shows as an IPv4-mapped
// address, 'C' the command connection turns readable, 'T' the time runs out,
// 'F' the wait fails, 'A' a connection waits but its accept fails.
struct Service {
  std::string in;
  std::size_t at = 0;
  std::string out;
  long send_limit = 1 << 30;
  std::string events;
  std::size_t event = 0;
  bool listen_fails = false;
  std::vector<std::intptr_t> closed;
  std::intptr_t next_socket = 200;
  LoginConnection c;
  RexecBackOps back{};

  Service() {
    c.socket = kCommand;
    c.user_data = this;
    c.recv = [](LoginConnection* c, void* buffer, long count) -> long {
      auto* s = static_cast<Service*>(c->user_data);
      long left = static_cast<long>(s->in.size() - s->at);
      long n = count < left ? count : left;
      std::memcpy(buffer, s->in.data() + s->at, static_cast<std::size_t>(n));
      s->at += static_cast<std::size_t>(n);
      return n;
    };
    c.send = [](LoginConnection* c, const void* data, long count) -> long {
      auto* s = static_cast<Service*>(c->user_data);
      long room = s->send_limit - static_cast<long>(s->out.size());
      if (room <= 0) return -1;
      long n = count < room ? count : room;
      s->out.append(static_cast<const char*>(data), static_cast<std::size_t>(n));
      return n;
    };
    back.user_data = this;
    back.listen = [](void* u, int* port) -> std::intptr_t {
      *port = 40123;
      return static_cast<Service*>(u)->listen_fails ? -1 : kListener;
    };
    back.wait = [](void* u, std::intptr_t command, std::intptr_t listener, int seconds) {
      auto* s = static_cast<Service*>(u);
      EXPECT_EQ(command, kCommand);
      EXPECT_EQ(listener, kListener);
      EXPECT_GT(seconds, 0);
      if (s->event >= s->events.size()) return static_cast<int>(REXEC_WAIT_TIMED_OUT);
      switch (s->events[s->event]) {
        case 'C': ++s->event; return static_cast<int>(REXEC_WAIT_COMMAND);
        case 'T': ++s->event; return static_cast<int>(REXEC_WAIT_TIMED_OUT);
        case 'F': ++s->event; return static_cast<int>(REXEC_WAIT_FAILED);
        default: return static_cast<int>(REXEC_WAIT_LISTENER);  // accept takes the event
      }
    };
    back.accept = [](void* u, std::intptr_t, char* peer, std::size_t size) -> std::intptr_t {
      auto* s = static_cast<Service*>(u);
      char e = s->events[s->event++];
      if (e == 'A') return -1;
      std::snprintf(peer, size, "%s",
                    e == 'P' ? "127.0.0.1" : e == 'M' ? "::ffff:127.0.0.1" : "127.0.0.2");
      return s->next_socket++;
    };
    back.peer = [](void*, std::intptr_t, char* peer, std::size_t size) {
      std::snprintf(peer, size, "127.0.0.1");
      return 9;
    };
    back.close = [](void* u, std::intptr_t socket) {
      static_cast<Service*>(u)->closed.push_back(socket);
    };
  }
};

std::string z(const std::string& text) { return text + std::string(1, '\0'); }
const std::string kRequest = z("qorssh") + z("secret") + z("id");

struct Exchange {
  int result;
  std::intptr_t error_socket;
};
Exchange run(Service& s, bool error_socket) {
  g_reports.clear();
  ipc_set_message(IPC_MSG_START, "%s", "before");
  std::intptr_t second = -5;
  int r = rexec_exchange(&s.c, &s.back, "qorssh", "secret", "id",
                         error_socket ? &second : nullptr, 5);
  return {r, second};
}

class Rexec : public ::testing::Test {
 protected:
  void SetUp() override { log_set_message_hook(collect); }
  void TearDown() override { log_set_message_hook(nullptr); }
};

TEST_F(Rexec, WhatTheClientSends) {
  // Without an error socket: one NUL for the port, no listener.
  Service plain;
  plain.in = std::string(1, '\0');
  Exchange e = run(plain, false);
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(plain.out, z("") + kRequest);
  EXPECT_TRUE(plain.closed.empty());

  // With one: the listener's port as text with its NUL; the peer's
  // connection becomes the error socket and the listener is closed.
  for (const char* events : {"P", "M"}) {
    Service back;
    back.in = std::string(1, '\0');
    back.events = events;
    e = run(back, true);
    EXPECT_EQ(e.result, 0) << events;
    EXPECT_EQ(back.out, z("40123") + kRequest) << events;
    EXPECT_EQ(e.error_socket, 200) << events;
    EXPECT_EQ(back.closed, std::vector<std::intptr_t>{kListener}) << events;
  }
}

TEST_F(Rexec, ConnectBack) {
  struct Case {
    const char* what;
    const char* events;
    bool listen_fails;
    int result;
    std::intptr_t error_socket;
    std::vector<std::intptr_t> closed;
    const char* report;  // a report holds this
    int message_class;   // of the last message afterwards
    const char* message;
  };
  const Case cases[] = {
      {"a stranger first, then the peer", "SSP", false, 0, 202, {200, 201, kListener},
       "secondary connection from 127.0.0.2 refused", IPC_MSG_START, "before"},
      {"only strangers, then the time runs out", "SST", false, -1, -1, {200, 201, kListener},
       "no connect-back from the rexec service within 5 seconds (REXEC_TIMEOUT)", IPC_MSG_COMM,
       "no connect-back from the rexec service within 5 seconds (REXEC_TIMEOUT)"},
      {"never", "", false, -1, -1, {kListener}, "within 5 seconds", IPC_MSG_COMM, nullptr},
      {"an answer on the command connection", "C", false, -1, -1, {kListener},
       "protocol failure", IPC_MSG_CONFIG, ""},
      {"the wait fails", "F", false, -1, -1, {kListener}, "select() failed", IPC_MSG_CONFIG, ""},
      {"the accept fails", "A", false, -1, -1, {kListener}, "", IPC_MSG_COMM, "socket error"},
      {"no listener", "", true, -1, -1, {}, "Create socket failed", IPC_MSG_CONFIG, ""},
  };
  for (const Case& c : cases) {
    Service s;
    s.in = std::string(1, '\0');
    s.events = c.events;
    s.listen_fails = c.listen_fails;
    Exchange e = run(s, true);
    EXPECT_EQ(e.result, c.result) << c.what;
    EXPECT_EQ(e.error_socket, c.error_socket) << c.what;
    EXPECT_EQ(s.closed, c.closed) << c.what;
    EXPECT_NE(reports().find(c.report), std::string::npos) << c.what << ": " << reports();
    EXPECT_EQ(ipc_get_message_class(), c.message_class) << c.what;
    if (c.message) {
      EXPECT_STREQ(ipc_get_message(), c.message) << c.what;
    }
    // Nothing of the request goes out before the error socket is there.
    if (c.result != 0) {
      EXPECT_EQ(s.out, c.listen_fails ? "" : z("40123")) << c.what;
    }
  }
}

TEST_F(Rexec, ServiceAnswers) {
  const std::string kilo10(10240, 'e');
  const std::string exact(255, 'x');
  struct Case {
    const char* what;
    std::string in;
    int result;
    std::string report;  // the service's text as reported (absent: "-")
    int message_class;
    const char* message;
    std::size_t left;  // bytes of the answer left unread
  };
  const Case cases[] = {
      {"accepted", std::string(1, '\0') + "output", 0, "-", IPC_MSG_START, "before", 6},
      {"status 1 with a line", "\x01Permission denied.\nmore", -1, "Permission denied.",
       IPC_MSG_LOGIN, "login error", 0},
      {"status 255", "\xFFgone\n", -1, "gone", IPC_MSG_LOGIN, "login error", 0},
      {"status 128", "\x80" "x\n", -1, "x", IPC_MSG_LOGIN, "login error", 0},
      {"an empty text", "\x02", -1, "", IPC_MSG_LOGIN, "login error", 0},
      {"exactly 255 bytes", "\x01" + exact, -1, exact, IPC_MSG_LOGIN, "login error", 0},
      {"10 KB without a newline", "\x01" + kilo10, -1, kilo10.substr(0, 255), IPC_MSG_LOGIN,
       "login error", kilo10.size() - 255},
      {"NULs inside the text", std::string("\x01" "ab\0cd\n", 7), -1, "ab", IPC_MSG_LOGIN,
       "login error", 0},
      {"no status byte", "", -1, "-", IPC_MSG_COMM, "recv() failed: error 0", 0},
  };
  for (const Case& c : cases) {
    Service s;
    s.in = c.in;
    Exchange e = run(s, false);
    EXPECT_EQ(e.result, c.result) << c.what;
    if (c.report != "-") {
      EXPECT_NE(std::find(g_reports.begin(), g_reports.end(), c.report), g_reports.end())
          << c.what << ": " << reports();
    }
    EXPECT_EQ(ipc_get_message_class(), c.message_class) << c.what;
    EXPECT_STREQ(ipc_get_message(), c.message) << c.what;
    EXPECT_EQ(s.in.size() - s.at, c.left) << c.what;
  }
}

TEST_F(Rexec, DropsWhileSending) {
  // The connection drops after each text in turn: the exchange stops there
  // with "send() failed" and asks for no status.
  const std::string whole = z("") + kRequest;
  std::size_t ends[] = {0, 1, 8, 15, whole.size() - 1};
  for (std::size_t end : ends) {
    Service s;
    s.in = std::string(1, '\0');
    s.send_limit = static_cast<long>(end);
    Exchange e = run(s, false);
    EXPECT_EQ(e.result, -1) << end;
    EXPECT_EQ(s.at, 0u) << end;
    EXPECT_EQ(ipc_get_message_class(), IPC_MSG_COMM) << end;
    EXPECT_STREQ(ipc_get_message(), "send() failed: error 0") << end;
  }
  // With an error socket the port text itself may not get out whole.
  Service s;
  s.send_limit = 3;
  s.events = "P";
  Exchange e = run(s, true);
  EXPECT_EQ(e.result, -1);
  EXPECT_EQ(e.error_socket, -1);
  EXPECT_NE(reports().find("send() to secondary port failed"), std::string::npos) << reports();
  EXPECT_EQ(s.closed, std::vector<std::intptr_t>{kListener});
}

TEST_F(Rexec, RefusedAfterTheConnectBackClosesTheErrorSocket) {
  Service s;
  s.in = "\x01no\n";
  s.events = "P";
  Exchange e = run(s, true);
  EXPECT_EQ(e.result, -1);
  EXPECT_EQ(e.error_socket, -1);
  EXPECT_EQ(s.closed, (std::vector<std::intptr_t>{kListener, 200}));
}

TEST(RexecTimeout, TheVariableBoundsTheWaits) {
  struct Case {
    const char* value;
    int seconds;
  };
  const Case cases[] = {{nullptr, 60}, {"5", 5}, {"0", 60}, {"-3", 60}, {"junk", 60},
                        {"86400", 86400}, {"86401", 60}};
  for (const Case& c : cases) {
#ifdef _WIN32
    _putenv_s(REXEC_TIMEOUT_VARIABLE, c.value ? c.value : "");
#else
    if (c.value)
      setenv(REXEC_TIMEOUT_VARIABLE, c.value, 1);
    else
      unsetenv(REXEC_TIMEOUT_VARIABLE);
#endif
    EXPECT_EQ(rexec_timeout_seconds(), c.seconds) << (c.value ? c.value : "unset");
  }
#ifdef _WIN32
  _putenv_s(REXEC_TIMEOUT_VARIABLE, "");
#else
  unsetenv(REXEC_TIMEOUT_VARIABLE);
#endif
}

}  // namespace
