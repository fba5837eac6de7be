// The library's start: the reporter's program announcement starts the
// runtime (process state, events, the user environment). It stands above
// every other floor of the library, so that the reporter itself calls
// nothing above it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_envpath.h"
#include "al_errtext.h"
#include "al_event.h"
#include "al_init.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "al_logenv.h"
#include "al_mt.h"

namespace {

// The reporter's exit callback is in the emergency slots.
bool g_exit_callback_registered = false;

}  // namespace

void log_set_progname(const char* name, int mask, int start_flags, int text_mode) {
  LogState& state = log_state();
  bool missing_user = false;
  {
    AlErrorKeeper keep;
    mt_lock_get();
    state.mask = mask;
    state.flags = mask;
    const char* use = std::getenv("USE_LOGFILE");
    state.file_mode = use && std::strtol(use, nullptr, 10) != 0;
    // Log-file mode starts the runtime here; in event mode the event
    // module's start follows, once.
    al_init(name, start_flags);
    static bool events_started = false;
    if (!state.file_mode && !events_started) {
      ev_start(name);
      events_started = true;
    } else if (state.file_mode && !g_exit_callback_registered) {
      // Reports the default mail at the exit should the reporter be in
      // event mode by then.
      g_exit_callback_registered = al_add_emergency(log_mail_at_exit) == 0;
    }
    std::snprintf(state.prefix, sizeof state.prefix, "%s", name ? name : "UNKNOWN");
    al_user_env_load();
    if (text_mode == 1 || text_mode == 2) xcs_set_text_mode(text_mode);
    missing_user = text_mode == 0 && !al_embedded_mode() && !log_user_name();
    mt_lock_release();
  }
  if (missing_user) {
    log_mesg(__FILE__, __LINE__, "log_set_progname", 0, "Could not find Tolm user name; exiting.");
    std::exit(1);
  }
}

void log_init(const char* name, int mask, int start_flags) {
  log_set_progname(name, mask, start_flags, 1);
}
void log_init_default(const char* name, int mask) { log_set_progname(name, mask, 2, 1); }
void log_init_program(const char* name, int mask) {
  log_set_progname(name, mask, 2, 0);
  log_display_alloc_symbols();
}

void log_reset_state(const char* program) {
  LogState& state = log_state();
  AlErrorKeeper keep;
  al_init(program, 2);
  if (!g_exit_callback_registered)
    g_exit_callback_registered = al_add_emergency(log_mail_at_exit) == 0;
  state.started = true;
}

bool log_init_user(int flags) {
  LogState& state = log_state();
  AlErrorKeeper keep;
  char os_user[256];
  const char* os = log_sys_os_user(os_user, sizeof os_user);
  if (!os || !*os || std::strcmp(os, "unknown") == 0) return false;
  if (al_embedded_mode() || (flags & LOG_USER_KEEP_ENV)) return true;
  al_user_env_load();
  const char* name = log_user_name();
  if (!name || !*name) return false;
  // Eight characters; byte 0x9B starts a character of four bytes.
  std::size_t n = 0;
  for (int characters = 0; characters < 8 && name[n]; ++characters) {
    std::size_t width = static_cast<unsigned char>(name[n]) == 0x9B ? 4 : 1;
    if (std::strlen(name + n) < width) break;
    n += width;
  }
  std::memcpy(state.user, name, n);
  state.user[n] = '\0';
  return true;
}

