// The rexec client: the host's rexec service runs a command as a user on
// the connection it was asked on. The protocol carries the password as a
// plain text; it goes to the socket and nowhere else.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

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

long recv_some(LoginConnection* c, char* buffer, long count, int* error,
               bool* timed_out = nullptr) {
  *error = 0;
  if (c->recv) return c->recv(c, buffer, count);
  int late = 0;
  // An orderly close leaves no socket error: none of an earlier call shows.
  sock_sys_set_error(0);
  long n = SockRecv(c->socket, buffer, count, c->timeout, &late);
  if (n < 0) *error = sock_sys_error();
  if (timed_out) *timed_out = late != 0;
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

int rexec_read_status(LoginConnection* connection, char* text, int seconds) {
  text[0] = '\0';
  char status = 0;
  int error = 0;
  bool timed_out = false;
  if (recv_some(connection, &status, 1, &error, &timed_out) != 1) {
    if (timed_out)
      ipc_report_message(kSource, __LINE__, "TolmRexec", IPC_MSG_COMM,
                         "recv() failed: no status byte within %d seconds (%s)", seconds,
                         REXEC_TIMEOUT_VARIABLE);
    else
      ipc_report_message(kSource, __LINE__, "TolmRexec", IPC_MSG_COMM,
                         "recv() failed: error %d", error);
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

// The connect-back over the sockets themselves. The listener does not
// block: a connection that goes away between the wait and the accept must
// not leave the accept waiting for the next one.
std::intptr_t real_listen(void*, int* port) {
  *port = 0;
  return SockTcpListen(nullptr, port, SOCK_OPT_NONBLOCKING, 1, nullptr);
}

int real_wait(void*, std::intptr_t command, std::intptr_t listener, int seconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(command), &readable);
  FD_SET(static_cast<SOCKET>(listener), &readable);
  timeval wait{seconds, 0};
  int top = static_cast<int>(command > listener ? command : listener) + 1;
  int n = select(top, &readable, nullptr, nullptr, &wait);
  if (n < 0) return REXEC_WAIT_FAILED;
  if (n == 0) return REXEC_WAIT_TIMED_OUT;
  return FD_ISSET(static_cast<SOCKET>(listener), &readable) ? REXEC_WAIT_LISTENER
                                                            : REXEC_WAIT_COMMAND;
}

std::intptr_t real_accept(void*, std::intptr_t listener, char* peer, std::size_t size) {
  std::intptr_t a = SockAcceptTimeout(listener, 0, 0);
  if (a != -1 && SockPeerAddress(peer, a, size) <= 0) peer[0] = '\0';
  return a;
}

int real_peer(void*, std::intptr_t command, char* peer, std::size_t size) {
  return SockPeerAddress(peer, command, size);
}

void real_close(void*, std::intptr_t s) { SockClose(s); }

// The listener takes both families, so an IPv4 peer may show as an
// IPv4-mapped IPv6 address: the same peer either way.
const char* unmapped(const char* address) {
  return strncasecmp(address, "::ffff:", 7) == 0 && std::strchr(address + 7, '.') ? address + 7
                                                                                  : address;
}

const RexecBackOps kRealBack = {nullptr, real_listen, real_wait, real_accept, real_peer, real_close};

// The connect-back of the error socket: the port of a fresh listener as
// decimal text with its NUL, then the service connects to it. Only a
// connection from the command socket's peer address is taken: anyone else
// who can reach the listener could otherwise become the command's standard
// error. A stranger is closed and the wait goes on, within the one bound
// of the whole wait, so that a service that never connects back cannot
// hold the caller.
std::intptr_t connect_back(LoginConnection* c, const RexecBackOps* back, int seconds,
                           bool* reported) {
  int port = 0;
  std::intptr_t listener = back->listen(back->user_data, &port);
  if (listener == -1) {
    ipc_report(kSource, __LINE__, "TolmRexec", 0, "Create socket failed: error %d",
               sock_last_error());
    return -1;
  }
  char text[16];
  long length = std::snprintf(text, sizeof text, "%d", port) + 1;
  long sent = c->send ? c->send(c, text, length) : SockSend(text, c->socket, length, 0, nullptr);
  if (sent != length) {
    ipc_report(kSource, __LINE__, "TolmRexec", 0, "send() to secondary port failed: error %d",
               c->send ? 0 : sock_last_error());
    back->close(back->user_data, listener);
    return -1;
  }
  char expected[64] = "";
  if (back->peer(back->user_data, c->socket, expected, sizeof expected) <= 0) expected[0] = '\0';
  std::intptr_t accepted = -1;
  long deadline = ipc_rexec_now() + seconds;
  while (accepted == -1) {
    long left = deadline - ipc_rexec_now();
    int n = left > 0 ? back->wait(back->user_data, c->socket, listener, static_cast<int>(left))
                     : REXEC_WAIT_TIMED_OUT;
    if (n == REXEC_WAIT_FAILED) {
      ipc_report(kSource, __LINE__, "TolmRexec", 0, "select() failed: error %d",
                 sock_last_error());
      break;
    }
    if (n == REXEC_WAIT_TIMED_OUT) {
      ipc_report_message(kSource, __LINE__, "TolmRexec", IPC_MSG_COMM,
                         "no connect-back from the rexec service within %d seconds (%s)",
                         seconds, REXEC_TIMEOUT_VARIABLE);
      *reported = true;
      break;
    }
    if (n != REXEC_WAIT_LISTENER) {
      ipc_report(kSource, __LINE__, "TolmRexec", 0, "protocol failure");
      break;
    }
    char from[64] = "";
    std::intptr_t a = back->accept(back->user_data, listener, from, sizeof from);
    if (a == -1) {
      ipc_set_message(IPC_MSG_COMM, "socket error");
      *reported = true;
      break;
    }
    if (expected[0] && std::strcmp(unmapped(from), unmapped(expected)) == 0) {
      accepted = a;
    } else {
      ipc_report(kSource, __LINE__, "TolmRexec", 0,
                 "secondary connection from %s refused: the command runs on %s", from, expected);
      back->close(back->user_data, a);
    }
  }
  back->close(back->user_data, listener);
  return accepted;
}

long (*g_clock)() = nullptr;

}  // namespace

long ipc_rexec_now() {
  return g_clock ? g_clock() : static_cast<long>(std::time(nullptr));
}

void rexec_seam_set_clock(long (*clock)()) { g_clock = clock; }

int rexec_timeout_seconds() {
  const char* v = std::getenv(REXEC_TIMEOUT_VARIABLE);
  long seconds = v && *v ? std::strtol(v, nullptr, 10) : 0;
  return seconds > 0 && seconds <= 86400 ? static_cast<int>(seconds) : REXEC_TIMEOUT_DEFAULT;
}

int rexec_exchange(LoginConnection* c, const RexecBackOps* back, const char* user,
                   const char* password, const char* command, std::intptr_t* error_socket,
                   int seconds) {
  if (!back) back = &kRealBack;
  if (error_socket) *error_socket = -1;
  bool reported = false;
  char text[kErrorTextMax + 1];
  std::intptr_t second = -1;
  int saved_timeout = c->timeout;
  c->timeout = seconds;
  // Without a secondary connection for the error output the port text is
  // empty: a single NUL.
  bool started = error_socket ? (second = connect_back(c, back, seconds, &reported)) != -1
                              : send_text(c, "", &reported) == 0;
  int result = -1;
  if (started && send_text(c, user, &reported) == 0 && send_text(c, password, &reported) == 0 &&
      send_text(c, command, &reported) == 0) {
    if (rexec_read_status(c, text, seconds) == 0) {
      if (error_socket) *error_socket = second;
      second = -1;
      result = 0;
    }
    reported = true;
  }
  c->timeout = saved_timeout;
  if (second != -1) back->close(back->user_data, second);
  if (result != 0 && !reported) ipc_set_message(IPC_MSG_CONFIG, "%s", "");
  return result;
}

std::intptr_t TolmRexec(const char* host, unsigned short port, const char* user,
                        const char* password, const char* command, std::intptr_t* error_socket) {
  if (error_socket) *error_socket = -1;
  if (!host || !user || !password || !command) {
    ipc_report_message(kSource, __LINE__, "TolmRexec", IPC_MSG_CONFIG,
                       "no host, user, password or command given");
    return -1;
  }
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
  if (rexec_exchange(&c, nullptr, user, password, command, error_socket,
                     rexec_timeout_seconds()) == 0)
    return s;
  SockClose(s);
  return -1;
}
