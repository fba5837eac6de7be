// The rexec client: the host's rexec service runs a command as a user on
// the connection it was asked on. The protocol carries the password as a
// plain text; it goes to the socket and nowhere else.
#include <cstdio>
#include <cstring>

#include "al_log.h"
#include "ipc_report.h"
#include "ipc_sock_sys.h"
#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sock.h"
#include "nw_sockapi.h"

namespace {

constexpr const char* kSource = "general/lib/nw_1/rexec";
constexpr long kErrorTextMax = 255;
// The connect-back wait: rounds of this many seconds, a stranger's
// connection costing one round.
constexpr long kConnectBackSeconds = 30;
constexpr int kConnectBackRounds = 4;

long recv_some(LoginConnection* c, char* buffer, long count, int* error) {
  *error = 0;
  if (c->recv) return c->recv(c, buffer, count);
  long n = SockRecv(c->socket, buffer, count, c->timeout, nullptr);
  if (n < 0) *error = sock_sys_error();
  return n;
}

int send_text(LoginConnection* c, const char* text, bool* reported) {
  long count = static_cast<long>(std::strlen(text)) + 1;
  while (count > 0) {
    long n = c->send ? c->send(c, text, count) : SockSend(text, c->socket, count, 0, nullptr);
    if (n <= 0) {
      ipc_report_message(kSource, __LINE__, "TolmRexec", IPC_MSG_COMM, "send() failed: error %d",
                         c->send ? 0 : sock_sys_error());
      *reported = true;
      return -1;
    }
    text += n;
    count -= n;
  }
  return 0;
}

}  // namespace

int rexec_read_status(LoginConnection* connection, char* text) {
  text[0] = '\0';
  char status = 0;
  int error = 0;
  if (recv_some(connection, &status, 1, &error) != 1) {
    ipc_report_message(kSource, __LINE__, "TolmRexec", IPC_MSG_COMM, "recv() failed: error %d",
                       error);
    return -1;
  }
  if (status == 0) return 0;
  // The service's error text ends with a newline; a service that sends
  // none is read no further than 255 bytes.
  long got = 0;
  while (got < kErrorTextMax) {
    long n = recv_some(connection, text + got, kErrorTextMax - got, &error);
    if (n <= 0) break;
    bool line_end = std::memchr(text + got, '\n', static_cast<std::size_t>(n)) != nullptr;
    got += n;
    if (line_end) break;
  }
  text[got] = '\0';
  if (char* nl = std::strchr(text, '\n')) *nl = '\0';
  ipc_report(kSource, __LINE__, "TolmRexec", 0, "%s", text);
  ipc_set_message(IPC_MSG_LOGIN, "login error");
  return -1;
}

namespace {

// The connect-back of the error socket: the port of a fresh listener as
// decimal text with its NUL, then the service connects to it. Only a
// connection from the command socket's peer address is taken: anyone else
// on the network could otherwise become the command's standard error. A
// stranger is closed and the wait goes on; the whole wait is bounded so
// that a service that never connects back cannot hold the caller.
// The listener is of the command socket's address family, on any local
// address, on a port the system chooses, with a backlog of 1.
std::intptr_t listen_like(std::intptr_t command, int* port) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  if (getsockname(static_cast<SOCKET>(command), reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return -1;
  if (a.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
    v6->sin6_addr = in6addr_any;
    v6->sin6_port = 0;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
    v4->sin_addr.s_addr = htonl(INADDR_ANY);
    v4->sin_port = 0;
  }
  std::intptr_t s = static_cast<std::intptr_t>(socket(a.ss_family, SOCK_STREAM, IPPROTO_TCP));
  if (s == -1) return -1;
  if (bind(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), length) != 0 ||
      listen(static_cast<SOCKET>(s), 1) != 0 ||
      getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    SockClose(s);
    return -1;
  }
  *port = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  return s;
}

std::intptr_t connect_back(LoginConnection* c, bool* reported) {
  int port = 0;
  std::intptr_t listener = listen_like(c->socket, &port);
  if (listener == -1) {
    ipc_report(kSource, __LINE__, "TolmRexec", 0, "Create socket failed: error %d",
               sock_last_error());
    return -1;
  }
  char text[16];
  long length = std::snprintf(text, sizeof text, "%d", port) + 1;
  long sent = SockSend(text, c->socket, length, 0, nullptr);
  if (sent != length) {
    ipc_report(kSource, __LINE__, "TolmRexec", 0, "send() to secondary port failed: error %d",
               sock_last_error());
    SockClose(listener);
    return -1;
  }
  char expected[64] = "";
  SockPeerAddress(expected, c->socket, sizeof expected);
  std::intptr_t accepted = -1;
  for (int round = 0; round < kConnectBackRounds && accepted == -1; ++round) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(c->socket), &readable);
    FD_SET(static_cast<SOCKET>(listener), &readable);
    timeval wait{kConnectBackSeconds, 0};
    int top = static_cast<int>(c->socket > listener ? c->socket : listener) + 1;
    int n = select(top, &readable, nullptr, nullptr, &wait);
    if (n < 0) {
      ipc_report(kSource, __LINE__, "TolmRexec", 0, "select() failed: error %d",
                 sock_last_error());
      break;
    }
    if (n == 0 || !FD_ISSET(static_cast<SOCKET>(listener), &readable)) {
      ipc_report(kSource, __LINE__, "TolmRexec", 0, "protocol failure");
      break;
    }
    std::intptr_t a = SockAcceptTimeout(listener, 0, 0);
    if (a == -1) {
      ipc_set_message(IPC_MSG_COMM, "socket error");
      *reported = true;
      break;
    }
    char from[64] = "";
    if (SockPeerAddress(from, a, sizeof from) > 0 && std::strcmp(from, expected) == 0) {
      accepted = a;
    } else {
      ipc_report(kSource, __LINE__, "TolmRexec", 0,
                 "secondary connection from %s refused: the command runs on %s", from, expected);
      SockClose(a);
    }
  }
  SockClose(listener);
  return accepted;
}

}  // namespace

std::intptr_t TolmRexec(const char* host, unsigned short port, const char* user,
                        const char* password, const char* command, std::intptr_t* error_socket) {
  if (error_socket) *error_socket = -1;
  char name[1025];
  std::snprintf(name, sizeof name, "%s", host);
  std::intptr_t s =
      SockTcpConnect(name, sizeof name, ntohs(port), SOCK_OPT_CANONICAL | SOCK_OPT_RETRY);
  if (s == -1) {
    ipc_set_message(IPC_MSG_COMM, "invalid sockfd");
    return -1;
  }
  LoginConnection c;
  c.socket = s;
  bool reported = false;
  char text[kErrorTextMax + 1];
  std::intptr_t second = -1;
  // Without a secondary connection for the error output the port text is
  // empty: a single NUL.
  bool started = error_socket ? (second = connect_back(&c, &reported)) != -1
                              : send_text(&c, "", &reported) == 0;
  if (started && send_text(&c, user, &reported) == 0 &&
      send_text(&c, password, &reported) == 0 && send_text(&c, command, &reported) == 0) {
    if (rexec_read_status(&c, text) == 0) {
      if (error_socket) *error_socket = second;
      return s;
    }
    reported = true;
  }
  if (second != -1) SockClose(second);
  SockClose(s);
  if (!reported) ipc_set_message(IPC_MSG_CONFIG, "%s", "");
  return -1;
}
