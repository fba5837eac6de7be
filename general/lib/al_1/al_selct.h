// The select registry: the process-wide sets of sockets that the process IO
// table waits for, and the wait itself.
//
// Each set has room for 64 sockets, in the Winsock form (a count and the
// sockets); a further socket is silently ignored. The registered sets say
// what to wait for; the result sets hold what the last al_select found, and
// callers may also mark sockets in them by hand.
#pragma once

#include <cstdint>

constexpr int AL_SELECT_SET_SIZE = 64;

struct AlSocketSet {
  std::uint32_t count;
  std::uintptr_t sockets[AL_SELECT_SET_SIZE];
};

struct AlSelectRegistry {
  AlSocketSet read_result;
  AlSocketSet read_registered;
  AlSocketSet except_result;
  AlSocketSet except_registered;
  AlSocketSet write_result;
  AlSocketSet write_registered;
  // One more than the highest socket registered in the set; 0 for none.
  int read_limit;
  int write_limit;
  int except_limit;
};

// Empties the whole registry.
void sel_init();
// The registry, for looking at.
const AlSelectRegistry* sel_registry();

// Registers SOCKET (once) and raises the set's limit.
void sel_add_read_fd(std::uintptr_t socket);
void sel_add_write_fd(std::uintptr_t socket);
void sel_add_except_fd(std::uintptr_t socket);
// Takes SOCKET out of the registered set, keeping the order of the others,
// and recomputes the limit when SOCKET set it.
void sel_remove_read_fd(std::uintptr_t socket);
void sel_remove_write_fd(std::uintptr_t socket);
void sel_remove_except_fd(std::uintptr_t socket);

// Whether SOCKET is in the result set.
bool sel_is_readable(std::uintptr_t socket);
bool sel_is_writable(std::uintptr_t socket);
bool sel_is_except(std::uintptr_t socket);
// Puts SOCKET into a result set (once, 64 at most); limits stay.
void sel_set_read_result(std::uintptr_t socket);
void sel_set_write_result(std::uintptr_t socket);
void sel_set_except_result(std::uintptr_t socket);
// Takes SOCKET out of a result set: the caller has handled it.
void sel_clear_read_result(std::uintptr_t socket);
void sel_clear_write_result(std::uintptr_t socket);
// Empties a result set.
void sel_zero_read_result();
void sel_zero_write_result();
void sel_zero_except_result();

// Waits for the registered sockets: TIMEOUT_US microseconds, 0 only polls,
// a negative count (-1) waits without limit. The read set is always passed,
// the write and except sets only while they have a limit. The number of
// ready sockets, 0 at the time-out, -1 on error (reported unless the wait
// was interrupted).
int al_select(std::int32_t timeout_us);
