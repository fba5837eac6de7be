// Record locks: POSIX fcntl-style byte-range locks over the platform's own
// byte-range locks. Windows locks can only be released exactly as they were
// taken, so every descriptor keeps the list of ranges it holds and each
// request becomes the lock and unlock calls that give the POSIX result; when
// one call fails, the calls already made are undone. Locks of a descriptor
// are released by al_close, which must be the only way such a descriptor is
// closed.
#pragma once

#include <cstddef>
#include <cstdint>

// Lock types and commands of the lock request.
enum : short {
  AL_F_UNLCK = 0,  // unlock
  AL_F_RDLCK = 1,  // read lock (taken as a write lock)
  AL_F_WRLCK = 2,  // write lock
};
enum : int {
  AL_F_GETLK = 5,
  AL_F_SETLK = 6,   // lock or unlock, failing at once when held elsewhere
  AL_F_SETLKW = 7,  // lock or unlock, waiting
};

// A lock request. whence: 0 start of file, 1 current position, 2 end of
// file. A length of 0 reaches to the end of the file; a negative length
// covers the bytes before the start.
struct al_flock {
  short l_type;
  short l_whence;
  std::int32_t l_start;
  std::int32_t l_len;
};

// Locks or unlocks as REQUEST says (only AL_F_SETLK; others fail with
// EINVAL). 0, or -1 with errno set and the reason in ERROR_TEXT (SIZE bytes,
// may be null). errno 13 when the range is held elsewhere.
int al_fcntl_lock(int fd, int command, struct al_flock* request, char* error_text,
                  std::size_t size);
// The request as such; COMMAND AL_F_SETLKW waits for the range.
int WinSetlk(int fd, struct al_flock* request, int command, char* error_text, std::size_t size);
// Releases every lock of FD, then closes it: the result of closing.
int al_close(int fd);

// The platform side: how one range is locked and unlocked. A length of 0
// means to the end of the file. lock and unlock return 0, or -1 with the
// platform's error number in *error and *violation set when the range is
// held elsewhere.
struct AlLockBackend {
  std::intptr_t (*handle)(int fd);  // the descriptor's platform handle, 0 when none
  int (*lock)(std::intptr_t handle, std::uint64_t start, std::uint64_t length, bool wait,
              unsigned long* error, bool* violation);
  int (*unlock)(std::intptr_t handle, std::uint64_t start, std::uint64_t length,
                unsigned long* error);
  std::int64_t (*position)(int fd);   // current position, -1 with errno on failure
  std::int64_t (*file_size)(int fd);  // size, -1 with errno on failure
  int (*close)(int fd);
};

// The platform's backend (al_lock_win32.cpp or al_lock_posix.cpp).
const AlLockBackend* al_lock_platform_backend();
// Replaces the backend in use (null: the platform's); returns the previous
// one. For tests.
const AlLockBackend* al_lock_set_backend(const AlLockBackend* backend);

// The ranges FD holds, for tests: fills up to MAX (start, length) pairs and
// returns how many there are. Length 0 is to the end of the file.
int al_lock_ranges(int fd, std::uint64_t* starts, std::uint64_t* lengths, int max);
