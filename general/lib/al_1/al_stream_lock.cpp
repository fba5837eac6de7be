// Locks on open streams: record locks on a local file's descriptor, lock
// requests to the file server for a remote stream.
#include <cerrno>
#include <cstdint>

#include "al_lock.h"
#include "al_rf.h"
#include "al_stream_int.h"

namespace {

// Lock requests carry offsets and lengths of 32 bits: a value beyond them
// is refused (EOVERFLOW), never wrapped onto another range.
bool fits(long offset, long length) {
  if (offset >= INT32_MIN && offset <= INT32_MAX && length >= INT32_MIN && length <= INT32_MAX)
    return true;
  stream_set_errno(EOVERFLOW);
  return false;
}

// The session of remote stream S, or null with errno set (EBADF for a
// stream without one).
RfSession* remote_session(STREAM* s) {
  auto* session = reinterpret_cast<RfSession*>(s->session);
  return rf_session_usable(session) == 0 ? session : nullptr;
}

// Sends lock request CODE for remote stream S; RESULT (when given) gets
// the 16-bit result of the test.
int remote_lock(STREAM* s, int code, int command, long offset, long length, int* result) {
  RfSession* session = remote_session(s);
  if (!session || !fits(offset, length)) return -1;
  int r = rf_put_lock(session->out, code, static_cast<int>(s->remote_handle), command,
                      static_cast<std::int32_t>(offset), static_cast<std::int32_t>(length));
  if (r == 0) r = result ? rf_get_short(session->in, result) : rf_get_status(session->in);
  if (r != 0) {
    rf_session_check(session);
    return -1;
  }
  return 0;
}

// A write lock of LENGTH bytes at OFFSET (0, 0: the whole file) on the
// descriptor of local stream S.
int local_lock(STREAM* s, long offset, long length) {
  int fd = sfileno(s);
  if (fd < 0) {
    stream_set_errno(EBADF);
    return -1;
  }
  if (!fits(offset, length)) return -1;
  al_flock request{AL_F_WRLCK, 0, static_cast<std::int32_t>(offset),
                   static_cast<std::int32_t>(length)};
  if (al_fcntl_lock(fd, AL_F_SETLK, &request, nullptr, 0) != 0) {
    stream_set_errno(errno);
    return -1;
  }
  return 0;
}

bool valid(STREAM* s) {
  if (s) return true;
  stream_set_errno(EBADF);
  return false;
}

}  // namespace

int slock_file(STREAM* s) {
  if (!valid(s)) return -1;
  if (s->flags & SF_REMOTE) return remote_lock(s, RF_LOCK_FILE, 4, 0, 0, nullptr);
  return local_lock(s, 0, 0);
}

int slock_range(STREAM* s, int command, long offset, long length) {
  if (!valid(s)) return -1;
  bool range = command == 1 || command == 2;
  if ((!range && command != 3 && command != 4) || (range && (length <= 0 || offset < 0))) {
    stream_set_errno(EINVAL);
    return -1;
  }
  if (s->flags & SF_REMOTE) return remote_lock(s, RF_LOCK_RANGE, command, offset, length, nullptr);
  return range ? local_lock(s, offset, length) : local_lock(s, 0, 0);
}

int slock_test(STREAM* s, int command, long offset, long length) {
  if (!valid(s)) return -1;
  if (!(s->flags & SF_REMOTE)) {
    stream_set_errno(EINVAL);
    return -1;
  }
  int result = 0;
  if (remote_lock(s, RF_LOCK_TEST, command, offset, length, &result) != 0) return -1;
  return result;
}
