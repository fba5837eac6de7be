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

std::intptr_t TolmRexec(const char* host, unsigned short port, const char* user,
                        const char* password, const char* command) {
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
  // No secondary connection for the error output: an empty port text.
  if (send_text(&c, "", &reported) == 0 && send_text(&c, user, &reported) == 0 &&
      send_text(&c, password, &reported) == 0 && send_text(&c, command, &reported) == 0) {
    if (rexec_read_status(&c, text) == 0) return s;
    reported = true;
  }
  SockClose(s);
  if (!reported) ipc_set_message(IPC_MSG_CONFIG, "%s", "");
  return -1;
}
