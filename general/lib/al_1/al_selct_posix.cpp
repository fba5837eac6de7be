// The select registry's wait on POSIX systems, through poll so that a
// descriptor of any number can be waited for.
#include <errno.h>
#include <poll.h>

#include <vector>

#include "al_log.h"
#include "al_selct_int.h"

namespace {

void add_polls(std::vector<pollfd>* polls, const AlSocketSet* set, short events) {
  for (std::uint32_t i = 0; i < set->count; ++i) {
    int fd = static_cast<int>(set->sockets[i]);
    auto at = polls->begin();
    while (at != polls->end() && at->fd != fd) ++at;
    if (at == polls->end())
      polls->push_back({fd, events, 0});
    else
      at->events |= events;
  }
}

// Keeps in SET the sockets whose poll answer has one of the EVENTS; the
// number kept.
int keep_ready(AlSocketSet* set, const std::vector<pollfd>& polls, short events) {
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < set->count; ++i)
    for (const pollfd& p : polls)
      if (p.fd == static_cast<int>(set->sockets[i]) && (p.revents & events)) {
        set->sockets[kept++] = set->sockets[i];
        break;
      }
  set->count = kept;
  return static_cast<int>(kept);
}

}  // namespace

int al_select(std::int32_t timeout_us) {
  AlSelectRegistry* r = sel_registry_mut();
  // Rounded up in 64 bits: the longest wait (INT32_MAX microseconds) must
  // not overflow into a negative count, which poll takes as no limit.
  int wait_ms =
      timeout_us < 0 ? -1 : static_cast<int>((static_cast<std::int64_t>(timeout_us) + 999) / 1000);
  std::vector<pollfd> polls;
  sel_copy_set(&r->read_result, &r->read_registered);
  add_polls(&polls, &r->read_result, POLLIN);
  bool with_writes = r->write_limit != 0, with_excepts = r->except_limit != 0;
  if (with_writes) {
    sel_copy_set(&r->write_result, &r->write_registered);
    add_polls(&polls, &r->write_result, POLLOUT);
  }
  if (with_excepts) {
    sel_copy_set(&r->except_result, &r->except_registered);
    add_polls(&polls, &r->except_result, POLLPRI);
  }
  // A wait without limit and without sockets could never end.
  int n = polls.empty() && wait_ms < 0 ? -1 : poll(polls.data(), polls.size(), wait_ms);
  int err = polls.empty() && wait_ms < 0 ? EINVAL : errno;
  // A descriptor that is not open fails the wait, as select would.
  for (const pollfd& p : polls)
    if (n > 0 && (p.revents & POLLNVAL)) {
      n = -1;
      err = EBADF;
    }
  if (n < 0) {
    // A failed wait found nothing: no socket may look ready from it.
    sel_zero_read_result();
    if (with_writes) sel_zero_write_result();
    if (with_excepts) sel_zero_except_result();
    if (err != EINTR)
      log_mesg(__FILE__, __LINE__, "al_select", 0,
               "The select() call returned with error. The error number is: %d", err);
    return -1;
  }
  int ready = keep_ready(&r->read_result, polls, POLLIN | POLLHUP | POLLERR);
  if (with_writes) ready += keep_ready(&r->write_result, polls, POLLOUT | POLLERR);
  if (with_excepts) ready += keep_ready(&r->except_result, polls, POLLPRI);
  return ready;
}
