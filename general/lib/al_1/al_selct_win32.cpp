// The select registry's wait on Winsock.
// The socket headers come before <windows.h>.
#include <winsock2.h>

#include <windows.h>

#include <algorithm>

#include "al_log.h"
#include "al_selct_int.h"

static_assert(FD_SETSIZE == AL_SELECT_SET_SIZE, "the registry's sets are Winsock's");

namespace {

void to_fd_set(fd_set* to, const AlSocketSet* from) {
  to->fd_count = from->count;
  for (std::uint32_t i = 0; i < from->count; ++i) to->fd_array[i] = from->sockets[i];
}

void from_fd_set(AlSocketSet* to, const fd_set* from) {
  to->count = from->fd_count;
  for (u_int i = 0; i < from->fd_count; ++i) to->sockets[i] = from->fd_array[i];
}

}  // namespace

int al_select(std::int32_t timeout_us) {
  AlSelectRegistry* r = sel_registry_mut();
  timeval wait{};
  timeval* limit = nullptr;
  if (timeout_us >= 0) {
    wait.tv_sec = timeout_us / 1000000;
    wait.tv_usec = timeout_us % 1000000;
    limit = &wait;
  }
  fd_set reads, writes, excepts;
  sel_copy_set(&r->read_result, &r->read_registered);
  to_fd_set(&reads, &r->read_result);
  int width = r->read_limit;
  bool with_writes = r->write_limit != 0, with_excepts = r->except_limit != 0;
  if (with_writes) {
    sel_copy_set(&r->write_result, &r->write_registered);
    to_fd_set(&writes, &r->write_result);
    width = std::max(width, r->write_limit);
  }
  if (with_excepts) {
    sel_copy_set(&r->except_result, &r->except_registered);
    to_fd_set(&excepts, &r->except_result);
    width = std::max(width, r->except_limit);
  }
  // Winsock refuses a wait without any socket; a timed one is a sleep. A
  // wait without limit and without sockets could never end: it fails as
  // Winsock says.
  if (limit && reads.fd_count == 0 && !with_writes && !with_excepts) {
    Sleep(static_cast<DWORD>((static_cast<std::int64_t>(timeout_us) + 999) / 1000));
    return 0;
  }
  int n = select(width, &reads, with_writes ? &writes : nullptr, with_excepts ? &excepts : nullptr,
                 limit);
  if (n == SOCKET_ERROR) {
    int err = WSAGetLastError();
    // A failed wait found nothing: no socket may look ready from it.
    sel_zero_read_result();
    if (with_writes) sel_zero_write_result();
    if (with_excepts) sel_zero_except_result();
    if (err != WSAEINTR)
      log_mesg(__FILE__, __LINE__, "al_select", 0,
               "The select() call returned with error. The error number is: %d", err);
    return -1;
  }
  from_fd_set(&r->read_result, &reads);
  if (with_writes) from_fd_set(&r->write_result, &writes);
  if (with_excepts) from_fd_set(&r->except_result, &excepts);
  return n;
}
