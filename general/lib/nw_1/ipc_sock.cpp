// The socket protocol's start kinds: the local and remote starts of a
// server and the started server's attach.
#include "al_log.h"
#include "nw_ipc.h"

int ls_attach(IpcServerInfo* info, STREAM**, int, int, const char* const*) {
  log_mesg("general/lib/nw_1/ipc_sock", __LINE__, "ipc", 0, "%s: Protocol -%o- not supported",
           info->name, info->flags);
  ipc_set_message(IPC_MSG_CONFIG, "%s: Protocol -%o- not supported", info->name, info->flags);
  return -1;
}

int ipc_sock_server_attach(const char* const* argv, std::uint32_t flags, STREAM**) {
  log_mesg("general/lib/nw_1/ipc_sock", __LINE__, "ipc", 0, "%s: Protocol -%o- not supported",
           argv && argv[0] ? argv[0] : "", flags);
  return -1;
}
