// The event module's Windows part: the message-catalog library Tolmmsg.dll
// (by name, else from the runtime's binary directory) and the Windows event
// log when that library is missing.
#include <windows.h>

#include <cstdio>

#include "al_envpath.h"
#include "al_event_int.h"

namespace {

using FindCategoryFn = int (*)(const char* program);
using ReportEventFn = int (*)(int category, int type, const char* text);

// Set before the first load attempt, so a failure is remembered and later events go straight to
// the fallback until ev_sys_forget_library clears it.
bool g_tried = false;
HMODULE g_library = nullptr;
FindCategoryFn g_find_category = nullptr;
ReportEventFn g_report_event = nullptr;

void load_library() {
  if (g_tried) return;
  g_tried = true;
  g_library = LoadLibraryA("Tolmmsg.dll");
  if (!g_library) {
    const char* bin = get_qor_bin();
    if (bin && *bin) {
      char path[MAX_PATH + 32];
      int n = std::snprintf(path, sizeof path, "%s%c%s", bin, '\\', "Tolmmsg.dll");
      // snprintf returns the length it needed, so a path that did not fit is skipped instead of
      // being loaded cut short.
      if (n > 0 && static_cast<std::size_t>(n) < sizeof path) g_library = LoadLibraryA(path);
    }
  }
  if (!g_library) return;
  g_find_category = reinterpret_cast<FindCategoryFn>(
      reinterpret_cast<void*>(GetProcAddress(g_library, "TolmMsgFindCategory")));
  g_report_event = reinterpret_cast<ReportEventFn>(
      reinterpret_cast<void*>(GetProcAddress(g_library, "TolmMsgReportEvent")));
}

}  // namespace

int ev_sys_deliver(const char* program, int type, const char* text) {
  load_library();
  if (!g_library)
    return ev_deliver_event_log(kEvFallbackSource, type, kEvFallbackCategory, kEvFallbackId, text);
  int category = 0;
  if (g_find_category) category = g_find_category(program ? program : "");
  // A loaded library without the report function gives 0; the fallback is used only when no
  // library could be loaded.
  return g_report_event ? g_report_event(category, type, text) : 0;
}

void ev_sys_forget_library() {
  // The function pointers lead into the library, so they are cleared along with it.
  if (g_library) FreeLibrary(g_library);
  g_library = nullptr;
  g_find_category = nullptr;
  g_report_event = nullptr;
  g_tried = false;
}

int ev_sys_event_log(const char* source, int type, int category, unsigned long id,
                     const char* text) {
  HANDLE log = RegisterEventSourceA(nullptr, source);
  if (!log) return 0;
  const char* strings[1] = {text};
  // The text goes in as the single insertion string, without raw data. The result is kept in ok so
  // that the handle is closed whether or not the report succeeded.
  BOOL ok = ReportEventA(log, static_cast<WORD>(type), static_cast<WORD>(category),
                         static_cast<DWORD>(id), nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
  return ok ? 1 : 0;
}
