// The IO table's handle-waiting mode in the native build: channels are
// read directly and the channels' descriptors and the registered objects
// (descriptors here) are waited for with poll. Events do not exist here.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "al_init.h"
#include "al_log.h"
#include "ipc_multi_int.h"
#include "ipc_sys.h"
#include "nw_ipc.h"

// Serves the handle-waiting mode with blocking reads and writes on plain descriptors and one poll
// over the table. ipc_handle_wait first serves entries whose prepare hooks report them ready and
// polls only when there are none. No bytes are buffered per channel here, so the overlapped
// helpers have nothing to report or free.
bool ipc_overlapped_has_bytes(const IpcChannel*) { return false; }
void ipc_overlapped_free(IpcChannel*) {}

long ipc_overlapped_read(IpcChannel* channel, void* buffer, long size) {
  if (size <= 0) return 0;
  ssize_t n;
  do n = ::read(static_cast<int>(channel->in_handle), buffer, static_cast<size_t>(size));
  while (n < 0 && errno == EINTR);
  // A vanished peer counts as the end of the data (0), not as an error (-1).
  if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return 0;
  return static_cast<long>(n);
}

long ipc_overlapped_write(IpcChannel* channel, const void* data, long size) {
  if (size <= 0) return 0;
  int fd = static_cast<int>(channel->out_handle);
  ssize_t n;
  // A socket whose peer went away fails the send instead of raising SIGPIPE.
  do n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  // send works on sockets alone; a pipe descriptor gives ENOTSOCK and is written with write
  // instead.
  if (n < 0 && errno == ENOTSOCK) {
    do n = ::write(fd, data, static_cast<size_t>(size));
    while (n < 0 && errno == EINTR);
  }
  return static_cast<long>(n);
}

std::intptr_t IpcCreateEvent() {
  errno = ENOSYS;
  return -1;
}
void IpcSignal(std::intptr_t) {}
void IpcCloseEvent(std::intptr_t) {}

bool ipc_select_was_interrupted() { return errno == EINTR; }

int ipc_handle_wait(std::int32_t timeout_us) {
  int ready[IPC_TABLE_MAX];
  int nready = ipc_collect_prepared(ready, 0, IPC_TABLE_MAX);
  if (nready) return ipc_serve_ready(ready, nready);
  IpcEntry* entries = ipc_table_entries();
  int size = ipc_table_size();
  pollfd fds[IPC_TABLE_MAX];
  int owners[IPC_TABLE_MAX];
  int n = 0;
  for (int i = 0; i < size; ++i) {
    IpcEntry& e = entries[i];
    int fd = -1;
    if (e.kind == IPC_ENTRY_STREAM) {
      if (IpcChannel* c = ipc_entry_channel(&e)) fd = static_cast<int>(c->in_handle);
    } else if (e.kind == IPC_ENTRY_OBJECT) {
      fd = static_cast<int>(e.object);
    }
    if (fd < 0) continue;
    fds[n] = {fd, POLLIN, 0};
    // owners maps a poll position back to its table index: with entries 1 and 3 waited for, owners
    // is {1, 3}.
    owners[n++] = i;
  }
  if (n > IPC_MAX_WAIT_HANDLES) {
    log_mesg(IPC_MULTI_SOURCE, __LINE__, "IPC", 0,
             "Wait4MultipleObjects() can only handle %d objects (MAXIMUM_WAIT_OBJECTS as defined "
             "at OS level).\nCurrently %d objects have been registered. Abort.",
             IPC_MAX_WAIT_HANDLES, n);
    return -1;
  }
  int ms = static_cast<int>(ipc_wait_ms(timeout_us));
  int r = ::poll(fds, static_cast<nfds_t>(n), ms);
  // Timeout and failed poll, an interrupted one included, both count as nothing served.
  if (r <= 0) return 0;
  for (int k = 0; k < n; ++k) {
    // Any revents bit counts, so a hang-up or error is served too. The lowest position wins; just
    // one entry is served per call.
    if (fds[k].revents) return ipc_serve_signalled(owners[k], k);
  }
  return 0;
}
