/* A stand-in for the in-process database driver library, for the driver
   channel's tests: it exports the ten entry points and a version function,
   and records what the runtime handed it. FIXTURE_KIND picks the variant:
   1 correct, 2 a build text one second later (and only the generic
   version function), 3 without dbs_get_server_property, 4 without any
   version function. */
#include <string.h>
#include <windows.h>

#define EXPORT __declspec(dllexport)

typedef long (*TakeProc)(void*, long);
typedef long (*PutProc)(const void*, long);
typedef int (*CloseProc)(void*);
typedef void (*ClearProc)(void);

struct FixtureState {
  int init_calls;
  int init_args_zero;
  int version_calls;
  int shm_calls;
  void* shm_copy[12];
  TakeProc take;
  PutProc put;
  CloseProc close;
  ClearProc clear_error;
};

static struct FixtureState state;

EXPORT struct FixtureState* fixture_state(void) { return &state; }

EXPORT int driver_init(void* a, void* b, void* c) {
  ++state.init_calls;
  state.init_args_zero = !a && !b && !c;
  return 0;
}
EXPORT int driver_main_loop(void) { return 0; }
EXPORT void setSQLLogger(void) {}
EXPORT void newSQLRSFetch(void) {}
EXPORT void getSQLRSNatStatementFactory(void) {}
EXPORT void dbs_supports_operator(void) {}
EXPORT void dbs_get_single_row_table_name(void) {}
#if FIXTURE_KIND != 3
EXPORT void dbs_get_server_property(void) {}
#endif

/* Like the driver's own copy of the runtime: the table is copied, because
   the caller frees it. */
EXPORT void AlShmSetCombo(void** table) {
  ++state.shm_calls;
  memcpy(state.shm_copy, table, sizeof state.shm_copy);
}

EXPORT void IpcDirSetCombo(TakeProc take, PutProc put, CloseProc close, ClearProc clear_error) {
  state.take = take;
  state.put = put;
  state.close = close;
  state.clear_error = clear_error;
}

#if FIXTURE_KIND != 4
static const char* version(int item) {
  static char port[128];
  ++state.version_calls;
  switch (item) {
    case 100:
      return "9.1a.01";
    case 0:
      if (!GetEnvironmentVariableA("COMBO_FIXTURE_PORT", port, sizeof port)) port[0] = '\0';
      return port;
    case 106:
      return FIXTURE_KIND == 2 ? "release build: Tue 2016/06/07 11:25:06"
                               : "release build: Tue 2016/06/07 11:25:05";
    default:
      return "unknown";
  }
}
#endif

#if FIXTURE_KIND == 2
EXPORT const char* get_version(int item) { return version(item); }
#elif FIXTURE_KIND != 4
EXPORT const char* FIXTURE_VERSION_FUNCTION(int item) { return version(item); }
#endif
