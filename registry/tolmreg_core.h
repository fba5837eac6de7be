// The portable rules of the environment and service registration library:
// its service ids and the service utilities' rows they stand for, the
// status codes it hands back, the names it accepts for an environment's
// key, and its process-wide last-error text. The registry and service
// manager work is in tolmreg_win32.cpp.
#pragma once

#include <cstdarg>
#include <cstddef>

// The service utilities' id of this library's service ID: 1 logic service
// (1), 3 job daemon (4), 4 shared memory service (3); 0 for any other id.
int treg_svckit_id(int id);

// Windows service states as the service manager reports them.
enum : unsigned long {
  TREG_SVC_STOPPED = 1,
  TREG_SVC_START_PENDING = 2,
  TREG_SVC_STOP_PENDING = 3,
  TREG_SVC_RUNNING = 4,
};
// True for the states a start or stop acts on or leaves alone.
bool treg_state_known(unsigned long state);
bool treg_state_down(unsigned long state);  // stopped or stopping

// How a status query came out.
enum TregStatusKind : int {
  TREG_STATUS_MAPPED,      // a state of the table
  TREG_STATUS_MISSING,     // the service does not exist (1060)
  TREG_STATUS_ERROR,       // the query failed
  TREG_STATUS_UNFORMED,    // no error and no state: the name could not be formed
  TREG_STATUS_UNHANDLED,   // a state outside the table
};
// The status code of a query that gave ERROR and STATE (preset to 0 before
// the query): 1 stopped, 2 stopping, 3 running, 4 starting, 5 not installed
// or a state outside the table, -1 the query failed or gave no state.
int treg_status_code(unsigned long error, unsigned long state, TregStatusKind* kind);

// True when ENV can name one key under the key of all environments: not
// null, not empty, at most 255 characters (the registry's limit for a key
// name) and without a backslash, so that a name from outside never reaches
// another key or the key of all environments.
bool treg_env_name_ok(const char* env);

// ---- Last-error text ------------------------------------------------------------
enum : std::size_t { TREG_ERROR_MAX = 1023 };
void treg_clear_error();
// Formats the text (cut to TREG_ERROR_MAX characters).
void treg_set_error(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void treg_set_error_v(const char* format, va_list args);
const char* treg_error();
// Copies the text into BUFFER (SIZE bytes), cut and always terminated when
// SIZE is at least 1. Returns BUFFER.
char* treg_copy_error(char* buffer, std::size_t size);
