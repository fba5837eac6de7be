// The server process table and the process requests.
#include "dm_proc.h"

#include <cstddef>
#include <cstring>

#include "al_alloc.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_trace_proto.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_proc";
constexpr const char* kTag = "ui/lib/dm_1/dm_proc@entry";

DsHashTable* g_processes = nullptr;

// Removes ENTRY: its objects, then the entry, then its timers. The object
// table goes first, while the process can still be found: the destroy
// callbacks of widgets that go with their parents look their references up
// in it. Its release takes the first reference until none is left, because
// those callbacks remove other references of the same table.
void destroy_entry(DmProcessEntry* entry) {
  const auto id = static_cast<std::int32_t>(entry->links.key);
  DsReleaseHashTable(&entry->objects);
  DsRemoveHashElement(g_processes, entry);
  DsRemoveProcessTimers(id);
  mal_free(entry, kTag);
}

// The process table's free function, for entries that DmCloseProcessTable
// did not reach (none: it removes every entry first).
void free_process_entry(void* element) {
  auto* entry = static_cast<DmProcessEntry*>(element);
  DsReleaseHashTable(&entry->objects);
  DsRemoveProcessTimers(static_cast<std::int32_t>(entry->links.key));
  mal_free(entry, kTag);
}

}  // namespace

int DmOpenProcessTable() {
  if (!g_processes) g_processes = DsCreateHashTable(DM_PROCESS_BUCKETS, free_process_entry);
  if (g_processes) DsSetSecretObjectCheck(DmIsSecretObject);
  return g_processes != nullptr;
}

void DmCloseProcessTable() {
  DsHashTable* table = g_processes;
  if (!table) return;
  while (void* e = DsFirstHashElement(table)) destroy_entry(static_cast<DmProcessEntry*>(e));
  DsDestroyHashTable(table);
  g_processes = nullptr;
}

DsHashTable* DmProcessTable() { return g_processes; }

DmProcessEntry* DmFindProcess(std::int32_t process) {
  return static_cast<DmProcessEntry*>(
      DsFindHashElement(g_processes, static_cast<std::uint32_t>(process)));
}

int DmInitProcessEntry(std::int32_t process, const char* name, DmProcessEntry* entry) {
  entry->links.key = static_cast<std::uint32_t>(process);
  entry->links.next = entry->links.previous = nullptr;
  std::size_t n = name ? std::strlen(name) : 0;
  if (n > DM_PROCESS_NAME) n = DM_PROCESS_NAME;
  if (n) std::memcpy(entry->name, name, n);
  entry->name[n] = '\0';
  if (!DsInitHashTable(&entry->objects, DM_OBJECT_BUCKETS, offsetof(DsHashLinks, key),
                       offsetof(DsHashLinks, next), offsetof(DsHashLinks, previous),
                       DmFreeObjectRef))
    return 0;
  if (!g_processes) {
    DsReleaseHashTable(&entry->objects);
    return 0;
  }
  DsInsertHashElement(g_processes, entry);
  return 1;
}

DmProcessEntry* DmNewProcessEntry(std::int32_t process, const char* name) {
  auto* entry = static_cast<DmProcessEntry*>(
      mal_malloc(sizeof(DmProcessEntry), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!entry) return nullptr;
  if (!DmInitProcessEntry(process, name, entry)) {
    mal_free(entry, kTag);
    return nullptr;
  }
  return entry;
}

void DmDestroyProcessEntry(std::int32_t process) {
  DmProcessEntry* entry = DmFindProcess(process);
  if (!entry) {
    DmReportMessage(kSource, __LINE__, "DmDestroyProcessEntry", 4, DM_NOPROC, process);
    return;
  }
  destroy_entry(entry);
}

void DmCreateProcess(std::int32_t process, std::int32_t) {
  intptr_t name = 0;
  DsGetAttribute(DsNname, &name);
  DmNewProcessEntry(process, reinterpret_cast<const char*>(name));
}

void DmChangeProcess(std::int32_t process, std::int32_t) {
  intptr_t type = 0, timer = 0, interval = 0;
  DsGetAttribute(DsNtype, &type);
  DsGetAttribute(DsNtimerId, &timer);
  DsGetAttribute(DsNinterval, &interval);
  const auto id = static_cast<int>(timer);
  const auto ms = static_cast<std::uint32_t>(interval);
  switch (type) {
    case 1:
      DsSetTimer(process, id, ms, DS_TIMER_SIGNAL);
      break;
    case 2:
      DsSetTimer(process, id, ms, DS_TIMER_EVENT);
      break;
    case 4:
      DsKillTimer(process, 0);
      break;
    case 5:
      DsKillTimer(process, id);
      break;
    case 7:
      DsSetTimer(process, id, ms, DS_TIMER_SIGNAL_ONCE);
      break;
    case 8:
      DsSetTimer(process, id, ms, DS_TIMER_EVENT_ONCE);
      break;
    default:
      DmReportMessage(kSource, __LINE__, "DmChangeProcess", 3, DM_INTERR);
      break;
  }
}

void DmDestroyProcess(std::int32_t process, std::int32_t) {
  DmDestroyProcessEntry(process);
  mal_coalesce_id(1);
}
