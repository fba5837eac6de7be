// The logins of a remote start: rexec, the login daemon and SSPI, each of
// which has the host's login service run the boot command on the very
// connection it opened.
#pragma once

#include <cstdint>

struct IpcRemoteLogin {
  const char* host;
  const char* port;  // "" or "0": the protocol's own
  const char* user;
  const char* password;  // decoded; never reported
  const char* command;   // the boot command
};

// Logs in by PROTOCOL (IPC_LOGIN_EXEC, _TOLM or _SSPI) and runs the
// command: the connected socket, or -1.
std::intptr_t ipc_remote_login(int protocol, const IpcRemoteLogin* login);
// Reports the failure of the last ipc_remote_login and sets the last
// channel message.
void ipc_remote_login_failed(int protocol, const IpcRemoteLogin* login, const char* directory);

// Tests stand in for the login service: FN gives the socket on which the
// boot program then talks (null: the real logins).
using IpcLoginFn = std::intptr_t (*)(int protocol, const IpcRemoteLogin* login);
void ipc_seam_set_remote_login(IpcLoginFn fn);
