// The portable rules of the registration library (see tolmreg_core.h).
#include "tolmreg_core.h"

#include <cstdio>
#include <cstring>

namespace {
// One byte longer than TREG_ERROR_MAX for the terminator; static storage makes it start out empty.
char g_error[TREG_ERROR_MAX + 1];
}

// Ids 3 and 4 trade places, so an id must be mapped only once: 3 gives 4, and 4 gives 3 again.
int treg_svckit_id(int id) {
  switch (id) {
    case 1: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
  }
}

// Relies on the four states being consecutive, 1 to 4; the preset 0 falls outside.
bool treg_state_known(unsigned long state) {
  return state >= TREG_SVC_STOPPED && state <= TREG_SVC_RUNNING;
}

bool treg_state_down(unsigned long state) {
  return state == TREG_SVC_STOPPED || state == TREG_SVC_STOP_PENDING;
}

int treg_status_code(unsigned long error, unsigned long state, TregStatusKind* kind) {
  TregStatusKind k = TREG_STATUS_MAPPED;
  int code = 5;
  // Tested before the general error case, so a missing service keeps code 5 instead of -1.
  if (error == 1060) {
    k = TREG_STATUS_MISSING;
  } else if (error != 0) {
    k = TREG_STATUS_ERROR;
    code = -1;
  } else {
    switch (state) {
      case TREG_SVC_STOPPED: code = 1; break;
      case TREG_SVC_STOP_PENDING: code = 2; break;
      case TREG_SVC_RUNNING: code = 3; break;
      case TREG_SVC_START_PENDING: code = 4; break;
      case 0: k = TREG_STATUS_UNFORMED; code = -1; break;
      default: k = TREG_STATUS_UNHANDLED; break;
    }
  }
  if (kind) *kind = k;
  return code;
}

bool treg_env_name_ok(const char* env) {
  if (!env || !*env) return false;
  const std::size_t length = std::strlen(env);
  return length <= 255 && !std::strchr(env, '\\');
}

void treg_clear_error() { g_error[0] = '\0'; }

void treg_set_error_v(const char* format, va_list args) {
  // Cuts and terminates the text; no argument may point into g_error, since source and target
  // would overlap.
  std::vsnprintf(g_error, sizeof g_error, format, args);
}

void treg_set_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  treg_set_error_v(format, args);
  va_end(args);
}

const char* treg_error() { return g_error; }

char* treg_copy_error(char* buffer, std::size_t size) {
  // Size 0 must leave here, or size - 1 below would wrap around.
  if (!buffer || size == 0) return buffer;
  std::size_t length = std::strlen(g_error);
  // With size 4, a text of 6 characters is cut to 3, leaving room for the terminator.
  if (length >= size) length = size - 1;
  std::memcpy(buffer, g_error, length);
  buffer[length] = '\0';
  return buffer;
}
