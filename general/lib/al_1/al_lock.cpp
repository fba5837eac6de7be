// Record locks: the per-descriptor range lists and the merging of requests
// into them. The platform calls go through the lock backend.
#include "al_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "al_errtext.h"

namespace {

// Ranges are kept as [start, end); a range to the end of the file has the
// end kToEnd.
constexpr std::uint64_t kToEnd = UINT64_MAX;

// One entry stands for one platform lock exactly as it was taken. Touching ranges are therefore
// not joined: a later unlock has to name the same start and length.
struct Range {
  std::uint64_t start;
  std::uint64_t end;
  short type;  // 1 shared, 2 exclusive
};

struct FdLocks {
  bool used = false;
  std::intptr_t handle = 0;
  std::vector<Range> ranges;  // ascending, never overlapping
};

// Indexed by descriptor number; it grows in WinSetlk and never shrinks, and a growth can move the
// entries, so pointers from find do not outlive it.
std::vector<FdLocks> g_table;
const AlLockBackend* g_backend = nullptr;

const AlLockBackend* backend() { return g_backend ? g_backend : al_lock_platform_backend(); }

// Turns a range into the backend's length, where 0 means to the end of the file. An empty range
// would also give 0 and cover far too much, so callers must pass start below end; the strict
// comparisons in WinSetlk see to that.
std::uint64_t length_of(std::uint64_t start, std::uint64_t end) {
  return end == kToEnd ? 0 : end - start;
}

void set_text(char* text, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void set_text(char* text, std::size_t size, const char* format, ...) {
  if (!text || size == 0) return;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, size, format, ap);
  va_end(ap);
}

void append_text(char* text, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Adds to the text already there, so that a rollback problem does not overwrite the reason the
// request failed. Does nothing when only the NUL would fit.
void append_text(char* text, std::size_t size, const char* format, ...) {
  if (!text || size == 0) return;
  std::size_t used = strnlen(text, size);
  if (used + 1 >= size) return;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text + used, size - used, format, ap);
  va_end(ap);
}

// One request being merged: the calls made so far, so that a failure can
// undo them in reverse order.
class Merge {
 public:
  struct Call {
    bool was_lock;
    std::uint64_t start;
    std::uint64_t end;
  };

  Merge(std::intptr_t handle, bool wait, char* text, std::size_t size)
      : handle_(handle), wait_(wait), text_(text), size_(size) {
    // The list is shared by all requests and a successful one leaves its calls in it; without this
    // a later rollback would undo them too.
    done_.clear();
  }

  // Only a call that succeeded is recorded, so roll_back never undoes one that did not take
  // effect.
  bool lock(std::uint64_t start, std::uint64_t end) {
    unsigned long error = 0;
    bool violation = false;
    if (backend()->lock(handle_, start, length_of(start, end), wait_, &error, &violation) != 0) {
      fail("LockFileEx", error, violation);
      return false;
    }
    done_.push_back({true, start, end});
    return true;
  }

  bool unlock(std::uint64_t start, std::uint64_t end) {
    unsigned long error = 0;
    if (backend()->unlock(handle_, start, length_of(start, end), &error) != 0) {
      fail("UnlockFile", error, false);
      return false;
    }
    done_.push_back({false, start, end});
    return true;
  }

  // Undoes every call made, newest first: added ranges are unlocked,
  // released ones locked again.
  void roll_back() {
    // If [0,100) was released, [0,40) taken and [60,100) then refused, this unlocks [0,40) and
    // locks [0,100) again. In the other order the lock would overlap a range still held.
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      unsigned long error = 0;
      bool violation = false;
      std::uint64_t length = length_of(it->start, it->end);
      if (it->was_lock) {
        if (backend()->unlock(handle_, it->start, length, &error) != 0)
          append_text(text_, size_, "; Unlock error during rollback on %p - lock integrity lost",
                      reinterpret_cast<void*>(handle_));
      } else if (backend()->lock(handle_, it->start, length, false, &error, &violation) != 0) {
        append_text(text_, size_, "; Lock error during rollback on %p - lock integrity lost",
                    reinterpret_cast<void*>(handle_));
      }
    }
    done_.clear();
  }

  int error_number() const { return errno_; }

 private:
  void fail(const char* call, unsigned long error, bool violation) {
    char system_text[512];
    al_syserr_text(error, system_text, sizeof system_text);
    set_text(text_, size_, "%s failed: error %lu (%s)", call, error, system_text);
    // 13 marks a range held elsewhere; any other failure passes the platform's own error number on
    // as errno.
    errno_ = violation ? 13 : static_cast<int>(error);
  }

  std::intptr_t handle_;
  bool wait_;
  char* text_;
  std::size_t size_;
  // Kept from request to request, so that once the lists have grown a
  // request allocates nothing (the reporter locks through here).
  static std::vector<Call> done_;
  int errno_ = 0;
};

std::vector<Merge::Call> Merge::done_;

FdLocks* find(int fd) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= g_table.size() || !g_table[fd].used) return nullptr;
  return &g_table[fd];
}

}  // namespace

const AlLockBackend* al_lock_set_backend(const AlLockBackend* b) {
  const AlLockBackend* previous = backend();
  g_backend = b;
  return previous;
}

// Works out the request as [s, e), walks the held ranges while building the new list in next, and
// installs that list only when every platform call succeeded. On failure the calls are rolled back
// and the old list stays as it was.
int WinSetlk(int fd, struct al_flock* request, int command, char* error_text, std::size_t size) {
  const AlLockBackend* be = backend();
  std::intptr_t handle = fd >= 0 ? be->handle(fd) : 0;
  if (!handle) {
    int e = errno ? errno : EBADF;
    if (error_text && size) al_errno_text(e, error_text, size);
    errno = e;
    return -1;
  }

  if (static_cast<std::size_t>(fd) >= g_table.size())
    g_table.resize(static_cast<std::size_t>(fd) + 1);
  FdLocks& entry = g_table[fd];
  if (!entry.used) {
    entry.used = true;
    // A different handle under the same number means the descriptor was closed without al_close
    // and reused. The recorded ranges belong to the old handle, so the request is refused.
    entry.handle = handle;
  } else if (entry.handle != handle) {
    set_text(error_text, size, "WinSetlk(%d): File Handle has changed from %p to %p.", fd,
             reinterpret_cast<void*>(entry.handle), reinterpret_cast<void*>(handle));
    errno = EBADF;
    return -1;
  }

  // Read locks are taken and recorded as write locks, so a read request over a range already held
  // for writing finds the same type and changes nothing.
  short type = request->l_type == AL_F_RDLCK ? static_cast<short>(AL_F_WRLCK) : request->l_type;
  std::int64_t start = request->l_start;
  if (request->l_whence == 1 || request->l_whence == 2) {
    std::int64_t base = request->l_whence == 1 ? be->position(fd) : be->file_size(fd);
    if (base < 0) {
      int e = errno;
      char text[512];
      set_text(error_text, size, "WinSetlk(%d): lseek failed with error %d (%s)", fd, e,
               al_errno_text(e, text, sizeof text));
      errno = e;
      return -1;
    }
    start += base;
  }
  std::int64_t length = request->l_len;
  // Start 100 with length -10 becomes start 90 with length 10, that is [90, 100).
  if (length < 0) {
    start += length;
    length = -length;
  }
  if (start < 0 || request->l_whence < 0 || request->l_whence > 2) {
    set_text(error_text, size, "WinSetlk(%d): invalid range", fd);
    errno = EINVAL;
    return -1;
  }
  std::uint64_t s = static_cast<std::uint64_t>(start);
  std::uint64_t e = length == 0 ? kToEnd : s + static_cast<std::uint64_t>(length);

  Merge merge(handle, command == AL_F_SETLKW, error_text, size);
  static std::vector<Range> next;  // reused; swapped with the list below
  next.clear();
  // The first byte of the request not yet dealt with. Locking [0,30) with [10,20) held takes
  // [0,10), keeps [10,20), moves the cursor to 20 and takes [20,30) after the loop.
  std::uint64_t cursor = s;
  bool ok = true;
  for (const Range& r : entry.ranges) {
    // Ends are exclusive, so a range that merely touches the request is kept unchanged.
    if (!ok || r.end <= s || r.start >= e) {
      next.push_back(r);
      continue;
    }
    if (type != AL_F_UNLCK && cursor < r.start) {
      if (!(ok = merge.lock(cursor, r.start))) break;
      next.push_back({cursor, r.start, type});
    }
    if (r.type == type) {
      next.push_back(r);
    } else {
      // Windows releases only what was taken: the whole range goes, and its
      // parts outside the request are taken again.
      std::uint64_t lo = std::max(r.start, s), hi = std::min(r.end, e);
      // Unlocking [40,60) out of a held [0,100) releases [0,100), then takes [0,40) and [60,100)
      // again, leaving two entries.
      ok = merge.unlock(r.start, r.end);
      if (ok && r.start < s && (ok = merge.lock(r.start, s))) next.push_back({r.start, s, r.type});
      if (ok && type != AL_F_UNLCK && (ok = merge.lock(lo, hi))) next.push_back({lo, hi, type});
      if (ok && r.end > e && (ok = merge.lock(e, r.end))) next.push_back({e, r.end, r.type});
      if (!ok) break;
    }
    cursor = std::max(cursor, r.end);
  }
  if (ok && type != AL_F_UNLCK && cursor < e) {
    if ((ok = merge.lock(cursor, e))) next.push_back({cursor, e, type});
  }
  if (!ok) {
    int err = merge.error_number();
    merge.roll_back();
    // Set after the rollback, whose platform calls may change errno.
    errno = err;
    return -1;
  }
  // The piece added after the loop may belong before ranges already copied: with [50,60) held,
  // locking [0,10) appends it last. The cursor walk of the next request relies on ascending order.
  std::sort(next.begin(), next.end(),
            [](const Range& a, const Range& b) { return a.start < b.start; });
  entry.ranges.swap(next);
  return 0;
}

int al_fcntl_lock(int fd, int command, struct al_flock* request, char* error_text,
                  std::size_t size) {
  // Waiting requests are turned away here as well; they go to WinSetlk directly.
  if (command != AL_F_SETLK) {
    set_text(error_text, size, "F_GETLK unimplemented on Windows");
    errno = EINVAL;
    return -1;
  }
  // The range test relies on the three lock types being numbered 0 to 2 in sequence. A null
  // request is reported as action -1.
  if (!request || request->l_type < AL_F_UNLCK || request->l_type > AL_F_WRLCK) {
    set_text(error_text, size, "Unsupported for fd %d action %hd", fd,
             static_cast<short>(request ? request->l_type : -1));
    errno = EINVAL;
    return -1;
  }
  return WinSetlk(fd, request, command, error_text, size);
}

// Unlocks each recorded range as it was taken, then closes. A failed unlock does not stop the
// close. The entry is freed whatever the close returns, so that a reused number starts with its
// new handle instead of failing the handle check in WinSetlk.
int al_close(int fd) {
  if (FdLocks* entry = find(fd)) {
    for (const Range& r : entry->ranges) {
      unsigned long error = 0;
      backend()->unlock(entry->handle, r.start, length_of(r.start, r.end), &error);
    }
    entry->ranges.clear();
    entry->used = false;
    entry->handle = 0;
  }
  return backend()->close(fd);
}

// Counts past MAX without storing, so a result above MAX tells the caller that the arrays were too
// small. A descriptor without an entry gives 0.
int al_lock_ranges(int fd, std::uint64_t* starts, std::uint64_t* lengths, int max) {
  FdLocks* entry = find(fd);
  if (!entry) return 0;
  int i = 0;
  for (const Range& r : entry->ranges) {
    if (i < max) {
      starts[i] = r.start;
      lengths[i] = length_of(r.start, r.end);
    }
    ++i;
  }
  return i;
}
