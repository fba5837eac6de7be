// Loading and binding the in-process driver library (Windows): the ten
// entry points, the version check against this runtime's banner, the
// shared-memory operations and the queue procedures handed over, then the
// channel. One driver per process; a second attach to the same driver
// reuses it without a second check.
#include <windows.h>

#include <string>

#include "al_alloc.h"
#include "al_shm.h"
#include "al_sli.h"
#include "al_version.h"
#include "ipc_dir.h"
#include "ipc_report.h"
#include "nw_ipc.h"

// Brings the driver library into the process once and gives each attach a channel on it.
// ipc_dir_attach first compares the server name with the one in g_driver, calls load_driver unless
// a finished driver is there, and then builds the channel from the in-process read, write and
// close procedures. load_driver binds all symbols and checks the version before it calls into the
// driver's set-up entries, and it marks the driver finished as its last step. A record with a
// library but no finished mark therefore means an earlier load broke off, and the next attach
// tries again.
#define report_message(...) \
  ipc_report_message(kSource, __LINE__, "ipc", IPC_MSG_CONFIG, __VA_ARGS__)

namespace {

constexpr const char* kSource = "general/lib/nw_1/ipc_dir";

// The entry points in the order they are bound.
enum Entry {
  kDriverInit,
  kDriverMainLoop,
  kSetSqlLogger,
  kNewSqlRsFetch,
  kStatementFactory,
  kSupportsOperator,
  kSingleRowTable,
  kServerProperty,
  kShmSetCombo,
  kDirSetCombo,
  kEntries
};
// Must run parallel to Entry, because load_driver stores the address of kSymbols[e] in entries[e].
// A new entry point needs its name at the same position in both.
constexpr const char* kSymbols[kEntries] = {"driver_init",
                                            "driver_main_loop",
                                            "setSQLLogger",
                                            "newSQLRSFetch",
                                            "getSQLRSNatStatementFactory",
                                            "dbs_supports_operator",
                                            "dbs_get_single_row_table_name",
                                            "dbs_get_server_property",
                                            "AlShmSetCombo",
                                            "IpcDirSetCombo"};

struct Driver {
  SliHandle library = nullptr;
  std::string name;       // the server name of its entry
  bool finished = false;  // loaded, checked and initialised
  SliFunction entries[kEntries] = {};
};
Driver g_driver;

// The cast is unchecked: the caller has to name the function type that belongs to the entry.
template <typename F>
F entry(Entry e) {
  return reinterpret_cast<F>(g_driver.entries[e]);
}

const char* text_or_empty(const char* text) { return text ? text : ""; }

std::string program_path() {
  // Starts as an empty string, so a failed lookup yields an empty path in the message.
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Loads, binds, checks and initialises the driver of INFO. 0 or -1.
int load_driver(const IpcServerInfo* info) {
  char error[1024] = "";
  SliHandle library = sli_load(info->path, nullptr, SLI_LOAD_AS_IS | SLI_SEARCH_DLL | SLI_SET_PATH,
                               error, sizeof error);
  if (!library) {
    report_message("Error: Cannot open shared library '%s': %s", info->path, error);
    return -1;
  }
  // The old record is replaced only after the library has opened, so a failed open leaves g_driver
  // as it was. From here on finished is false until the last step succeeds.
  g_driver = Driver{};
  g_driver.library = library;
  g_driver.name = info->name;
  for (int e = 0; e < kEntries; ++e) {
    g_driver.entries[e] = sli_get_function(library, kSymbols[e], error, sizeof error);
    if (!g_driver.entries[e]) {
      report_message("Error: cannot find function symbol '%s' in '%s': %s", kSymbols[e], info->path,
                     error);
      return -1;
    }
  }
  sli_set_driver_library(library);
  std::string file = std::string(info->path) + ".dll";
  auto version = reinterpret_cast<DirVersionFunction>(sli_get_version_function(file.c_str()));
  if (!version) {
    sli_set_driver_library(nullptr);
    report_message("Error: cannot find required function symbol in '%s'", info->path);
    return -1;
  }
  // The driver may return null for an item; it is turned into an empty string, since std::string
  // cannot be built from null.
  std::string release = text_or_empty(version(100));
  std::string port = text_or_empty(version(0));
  std::string build = text_or_empty(version(106));
  // Release, port and build must all match exactly, because tables and function pointers are about
  // to be exchanged with the driver.
  if (release != version_info_item(100) || port != version_info_item(0) ||
      build != version_info_item(106)) {
    sli_set_driver_library(nullptr);
    report_message(
        "Combo-driver '%s' has wrong version (%s:%s:%s), compared to expected version (%s:%s:%s) "
        "of '%s'.\n",
        info->path, release.c_str(), port.c_str(), build.c_str(), version_info_item(100),
        version_info_item(0), version_info_item(106), program_path().c_str());
    return -1;
  }
  // The driver's copy of the runtime copies the table; it is freed here.
  AlShmOps* table = al_shm_ops_create();
  if (!table) {
    report_message("Error: no memory for the shared-memory operations of '%s'", info->path);
    return -1;
  }
  entry<DirShmSetCombo>(kShmSetCombo)(table);
  mal_free(table, "ipc_dir_attach");
  // The queue procedures are handed over before driver_init runs, so the driver already has them
  // when it initialises.
  entry<DirSetCombo>(kDirSetCombo)(dir_fd_write, ipc_dir_put, ipc_dir_close, ipc_dir_clear_error);
  entry<DirDriverInit>(kDriverInit)(nullptr, nullptr, nullptr);
  g_driver.finished = true;
  return 0;
}

}  // namespace

int ipc_dir_attach(IpcServerInfo* info, STREAM* channel[2], int, const char* const*) {
  // Only a finished driver ties the process to its name; after a failed load another name may be
  // tried.
  if (g_driver.library && g_driver.finished && g_driver.name != info->name) {
    report_message(
        "A new instance of the combo-driver (%s) did not match with the previously used one (%s). "
        "The driver cannot be used.",
        info->name, g_driver.name.c_str());
    return -1;
  }
  if (g_driver.library && !g_driver.finished)
    ipc_report(kSource, __LINE__, "ipc", 0,
               "A previous try of starting the combo-driver (%s) most probably failed (other log "
               "message(s) may point to a cause) and a new try will be performed.\n",
               g_driver.name.c_str());
  if (!(g_driver.library && g_driver.finished) && load_driver(info) != 0) return -1;

  IpcChannel* c = ipc_new_channel(info->flags, ipc_dir_read, ipc_dir_write, ipc_dir_close);
  if (!c) {
    report_message("Cannot create the in-process channel for '%s'", info->name);
    return -1;
  }
  // ipc_get_server_info passes this mark on to its later lookups in ipc_info.
  ipc_set_driver_in_use(true);
  c->driver = g_driver.library;
  c->driver_main = reinterpret_cast<void*>(g_driver.entries[kDriverMainLoop]);
  channel[0] = c->in;
  channel[1] = c->out;
  return 0;
}

// Clears the record only: the library is not unloaded here and the in-use mark stays set.
void ipc_dir_seam_forget_driver() { g_driver = Driver{}; }
