// The in-process driver library is a Windows library: natively its entries
// are refused as a protocol this build does not speak.
#include "ipc_dir.h"
#include "ipc_report.h"
#include "nw_ipc.h"

int ipc_dir_attach(IpcServerInfo* info, STREAM**, int, const char* const*) {
  ipc_report_message("general/lib/nw_1/ipc_dir", __LINE__, "ipc", IPC_MSG_CONFIG,
                     "%s: Protocol -%o- not supported", info->name, info->flags);
  return -1;
}

void ipc_dir_seam_forget_driver() {}
