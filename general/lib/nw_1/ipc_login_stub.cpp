// The remote logins until their protocols are built: every login fails,
// reported with the protocol's own failure text.
#include <cerrno>
#include <cstdio>

#include "al_log.h"
#include "ipc_login.h"
#include "nw_ipc.h"

namespace {
// Without an installed seam function each login fails at once: ipc_remote_login sets errno to
// ENOSYS and returns -1. ipc_remote_login_failed then builds the failure text for the protocol,
// logs it and stores it as the channel message.
IpcLoginFn g_login = nullptr;
constexpr const char* kSource = "general/lib/nw_1/ipc_sock";
constexpr const char* kWhy = "login protocol not available in this build";
}  // namespace

void ipc_seam_set_remote_login(IpcLoginFn fn) { g_login = fn; }

std::intptr_t ipc_remote_login(int protocol, const IpcRemoteLogin* login) {
  if (g_login) return g_login(protocol, login);
  errno = ENOSYS;
  return -1;
}

void ipc_remote_login_failed(int protocol, const IpcRemoteLogin* login, const char* directory) {
  char text[IPC_MESSAGE_SIZE];
  // A protocol other than _TOLM and _SSPI gets the rexec text, with port 512 named outright and no
  // service lookup.
  if (protocol == IPC_LOGIN_TOLM)
    std::snprintf(text, sizeof text,
                  "Error %d (%s): tolmlogin failed on host '%s' username '%s'. Failure executing "
                  "ipc_boot binary in '%s'.\n",
                  -1, kWhy, login->host, login->user, directory);
  else if (protocol == IPC_LOGIN_SSPI)
    std::snprintf(text, sizeof text,
                  "Error %d (%s): sspilogin failed on host '%s'. Failure executing ipc_boot binary "
                  "in '%s'.\n",
                  -1, kWhy, login->host, directory);
  else
    std::snprintf(text, sizeof text,
                  "rexec failed on host '%s' port %hu, username '%s'. Failure executing ipc_boot "
                  "binary in QOR '%s'",
                  login->host, static_cast<unsigned short>(512), login->user, directory);
  // Passed through "%s", since a percent sign in a host or user name would otherwise be read as a
  // conversion.
  log_mesg(kSource, __LINE__, "ipc", 0, "%s", text);
  ipc_set_message(IPC_MSG_COMM, "%s", text);
}
