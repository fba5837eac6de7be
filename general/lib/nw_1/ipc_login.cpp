// The logins of a remote start: rexec, the login daemon and SSPI behind one
// function, and the report of a failed login with its message class.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "al_log.h"
#include "ipc_login.h"
#include "ipc_report.h"
#include "nw_addr.h"
#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sock.h"
#include "nw_sockapi.h"
#include "nw_sspi.h"

namespace {

IpcLoginFn g_login = nullptr;
constexpr const char* kSource = "general/lib/nw_1/ipc_sock";

// The outcome of the last login, for its report.
int g_code = 0;
char g_text[LOGIN_TEXT_SIZE];
int g_rexec_port = 512;

int rexec_port() {
  for (const char* name : {"TolmRexec", "exec"})
    if (const servent* entry = sock_get_service(name)) return sock_service_port(entry);
  return 512;
}

// The port of a logon: none given is 0 (the daemon's own), a text that is
// not a port number -1.
int port_number(const char* text) {
  if (!text || !*text) return 0;
  if (*text < '0' || *text > '9') return -1;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0 && value <= 65535) ? static_cast<int>(value) : -1;
}

// Set when the last login was refused before it started; its message is set.
bool g_refused = false;

}  // namespace

void ipc_seam_set_remote_login(IpcLoginFn fn) { g_login = fn; }

std::intptr_t ipc_remote_login(int protocol, const IpcRemoteLogin* login) {
  if (g_login) return g_login(protocol, login);
  g_code = 0;
  g_text[0] = '\0';
  g_refused = false;
  int port = port_number(login->port);
  if (port < 0 && (protocol == IPC_LOGIN_TOLM || protocol == IPC_LOGIN_SSPI)) {
    // Never the daemon's default port in place of the one asked for.
    g_refused = true;
    ipc_report_message(kSource, __LINE__, "ipc", IPC_MSG_CONFIG,
                       "The port '%s' for host '%s' is not a port number (1 to 65535).",
                       login->port, login->host);
    return -1;
  }
  if (protocol == IPC_LOGIN_TOLM)
    return TolmLoginRun(login->host, port, login->user, login->password, login->command, &g_code,
                        g_text);
  if (protocol == IPC_LOGIN_SSPI)
    return SspiLogin(port, login->host, login->command, &g_code, g_text, sizeof g_text);
  g_rexec_port = rexec_port();
  // An empty message tells the failure report that rexec set none.
  ipc_set_message(IPC_MSG_CONFIG, "%s", "");
  return TolmRexec(login->host, htons(static_cast<unsigned short>(g_rexec_port)), login->user,
                   login->password, login->command);
}

void ipc_remote_login_failed(int protocol, const IpcRemoteLogin* login, const char* directory) {
  if (g_refused) return;  // said already
  char text[IPC_MESSAGE_SIZE];
  int message_class = (g_code == 3 || g_code == 4) ? IPC_MSG_LOGIN : IPC_MSG_COMM;
  if (protocol == IPC_LOGIN_TOLM || protocol == IPC_LOGIN_SSPI) {
    if (protocol == IPC_LOGIN_TOLM)
      std::snprintf(text, sizeof text,
                    "Error %d (%s): tolmlogin failed on host '%s' username '%s'. Failure "
                    "executing ipc_boot binary in '%s'.\n",
                    g_code, g_text, login->host, login->user, directory);
    else
      std::snprintf(text, sizeof text,
                    "Error %d (%s): sspilogin failed on host '%s'. Failure executing ipc_boot "
                    "binary in '%s'.\n",
                    g_code, g_text, login->host, directory);
    log_mesg(kSource, __LINE__, "ipc", 0, "%s", text);
    ipc_set_message(message_class, "%s", text);
    return;
  }
  std::snprintf(text, sizeof text,
                "rexec failed on host '%s' port %hu, username '%s'. Failure executing ipc_boot "
                "binary in QOR '%s'",
                login->host, static_cast<unsigned short>(g_rexec_port), login->user, directory);
  log_mesg(kSource, __LINE__, "ipc", 0, "%s", text);
  if (*ipc_get_message()) return;
  int error = 0;
  if (ipc_getaddrinfo_cached(login->host, &error)) {
    ipc_set_message(IPC_MSG_LOGIN, "%s", text);
  } else {
    ipc_set_message(IPC_MSG_COMM,
                    "rexec failed on host '%s' port %hu, username '%s'. The hostname lookup "
                    "failed.",
                    login->host, static_cast<unsigned short>(g_rexec_port), login->user);
  }
}
