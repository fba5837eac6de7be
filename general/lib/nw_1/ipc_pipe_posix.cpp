// Named pipes of this kind are Windows objects: natively the protocol is
// refused as one this build does not speak.
#include "ipc_report.h"
#include "nw_ipc.h"

namespace {
constexpr const char* kSource = "general/lib/nw_1/ipc_pipe";
}

int ipc_pipe_attach(IpcServerInfo* info, STREAM**, int, const char* const*) {
  ipc_report_message(kSource, __LINE__, "ipc", IPC_MSG_CONFIG, "%s: Protocol -%o- not supported",
                     info->name, info->flags);
  return -1;
}

int ipc_pipe_server_attach(const char* const* argv, std::uint32_t flags, STREAM**) {
  ipc_report(kSource, __LINE__, "ipc", 0, "%s: Protocol -%o- not supported",
             argv && argv[0] ? argv[0] : "", flags);
  return -1;
}
