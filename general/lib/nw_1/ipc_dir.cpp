// The in-process driver channel's procedures and the driver side's attach.
// The client and the driver library reach the same byte queue: the
// client's channel writes into it and reads from it through these
// procedures, and the driver gets them (take, put, close, clear error) when
// it is bound.
#include "ipc_dir.h"
#include "al_stream.h"
#include "ipc_report.h"
#include "nw_ipc.h"

namespace {
constexpr const char* kSource = "general/lib/nw_1/ipc_dir";
}

long ipc_dir_read(IpcChannel*, void* buffer, long size) { return dir_fd_write(buffer, size); }

long ipc_dir_write(IpcChannel*, const void* data, long size) { return ipc_dir_put(data, size); }

int ipc_dir_close(IpcChannel* channel) {
  if (channel && channel->driver) {
    channel->driver = nullptr;
    channel->driver_main = nullptr;
    ipc_set_driver_in_use(false);
  }
  return 0;
}

int ipc_dir_server_attach(const char* const*, std::uint32_t flags, STREAM* channel[2]) {
  IpcChannel* c = ipc_new_channel(flags, ipc_dir_read, ipc_dir_write, ipc_dir_close);
  if (!c) {
    ipc_report(kSource, __LINE__, "ipc", 0, "Cannot create the in-process channel");
    return -1;
  }
  channel[0] = c->in;
  channel[1] = c->out;
  return 0;
}
