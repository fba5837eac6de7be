// Templates, accelerator tables and their accelerators, and the main
// windows' lists of accelerator tables.
#include "dm_accel.h"

#include <algorithm>
#include <map>
#include <vector>

#include "al_alloc.h"
#include "al_stream.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"

namespace {

// Serves requests on stored attribute sets and on key tables that belong to a main window. The
// create procedures build entries through DmCreateObjectRef, and template attributes are later
// merged into other requests by DmSetTemplate. Accelerators live in their table's hash table,
// while a separate map from main window to tables records which table is current. A key lookup
// goes window, current table, record. Because tables and map point at each other, destroying
// either side has to clear the other's pointer: detach does it for a table,
// DmMWinReleaseAccelTables for a window.
constexpr const char* kSource = "ui/lib/dm_1/dm_accel";
constexpr const char* kTag = "ui/lib/dm_1/dm_accel@accelerator";
// The sub-object type of an accelerator.
constexpr std::int32_t kAcceleratorType = 1;
constexpr std::int32_t kButtonSelect = 17;
constexpr std::int32_t kButtonDoublePress = 14;

// Process number for messages and replies; a null process gives 0, so error paths can call it
// unchecked.
int pid(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// The value starts at 0, so an attribute missing from the request reads as 0 and can't be told
// from an explicit 0.
std::int32_t request_int(int id) {
  std::intptr_t v = 0;
  DsGetAttribute(id, &v);
  return static_cast<std::int32_t>(v);
}

// Pushes a finished reply out at once instead of leaving it in the stream's buffer; without an
// output stream it does nothing.
void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// ---- The main windows' lists ----

struct WindowTables {
  std::vector<DmAccelTableEntry*> tables;  // in order; the last made current is at the end
  // Null until DmSetAcceleratorTable picks a table: creating one appends it to the list but
  // doesn't make it current.
  DmAccelTableEntry* current = nullptr;
};
// A window has an entry here just while it has at least one table: creation adds it, detach drops
// it with the last table. The keys are raw pointers, so the entry must be gone before the window's
// record is freed.
std::map<DmObjectEntry*, WindowTables>& windows() {
  static std::map<DmObjectEntry*, WindowTables> m;
  return m;
}

// Checked downcast: null or an entry of another type gives null, which the callers treat as "no
// such table".
DmAccelTableEntry* table_of(DmObjectEntry* e) {
  return e && e->type == DsCacceleratorTable ? static_cast<DmAccelTableEntry*>(e) : nullptr;
}

// Takes the table out of its window's list and clears its back pointer. A table whose window went
// first has a null window and returns at once. With tables A, B and current B, detaching B makes A
// current; detaching A leaves B current.
void detach(DmAccelTableEntry* t) {
  if (!t->window) return;
  auto it = windows().find(t->window);
  t->window = nullptr;
  if (it == windows().end()) return;
  WindowTables& w = it->second;
  w.tables.erase(std::remove(w.tables.begin(), w.tables.end(), t), w.tables.end());
  // The last table left takes over as the current one.
  if (w.current == t) w.current = w.tables.empty() ? nullptr : w.tables.back();
  if (w.tables.empty()) windows().erase(it);
}

// The key is converted to unsigned just as DmCreateAccelerator stores it, so negative codes match
// too: -1 is filed and looked up as 4294967295. A null table or one without a hash table finds
// nothing.
DmAccelerator* find(DmAccelTableEntry* t, std::int32_t key) {
  if (!t || !t->accelerators) return nullptr;
  return static_cast<DmAccelerator*>(
      DsFindHashElement(t->accelerators, static_cast<std::uint32_t>(key)));
}

}  // namespace

// ---- Templates ----

int DmCreateTemplateProc(DmProcessEntry* p, std::int32_t object, const DmObjectClassRec* row) {
  if (!row || row->type != DsCtemplate) {
    DmReportMessage(kSource, __LINE__, "DmCreateTemplateProc", 4, DM_NOOBJTYPE, object, 38);
    return 0;
  }
  // The class was checked above, so the new entry can be cast to a template record.
  DmObjectRef* ref = DmCreateObjectRef(p, object, DsCtemplate, nullptr, nullptr, nullptr);
  if (!ref) return 0;
  auto* t = static_cast<DmTemplateEntry*>(ref->entry);
  DsAttributeEntry* rows = nullptr;
  int count = 0;
  // A failed copy isn't an error here: the template still exists and the procedure returns 1.
  if (DsCopyRequestAttributes(&rows, &count) && rows) {
    // A template never names another one: what a request's own template
    // gave is already in it, and a stored DsNtemplate would only come back
    // into every request made from this one.
    int kept = 0;
    // Compacts in place and keeps the order. The rows are moved bit by bit, so ownership of their
    // values moves too: from x, DsNtemplate, y the middle row is freed, y goes to slot 1 and kept
    // ends at 2. Slot 2 still holds y's old bits, which is why the count stored must be kept and
    // not the original one.
    for (int i = 0; i < count; ++i) {
      if (rows[i].id == DsNtemplate)
        DsFreeAttributeEntry(&rows[i]);
      else
        rows[kept++] = rows[i];
    }
    t->attributes = rows;
    t->count = kept;
  }
  return 1;
}

int DmChangeTemplateProc(DmProcessEntry*, DmObjectEntry* e) {
  if (!e || e->type != DsCtemplate) return 0;
  auto* t = static_cast<DmTemplateEntry*>(e);
  if (!DsMergeRequestIntoAttributes(&t->attributes, &t->count)) return 0;
  // The merge can bring DsNtemplate in again, so it is stripped here as well. The last row fills
  // the gap, which doesn't keep the order, and i steps back so that the moved row is tested too.
  // With 3 rows and a hit at 1, row 2 moves to 1, the count becomes 2 and index 1 is looked at
  // again.
  for (int i = 0; i < t->count; ++i) {
    if (t->attributes[i].id != DsNtemplate) continue;
    DsFreeAttributeEntry(&t->attributes[i]);
    t->attributes[i] = t->attributes[--t->count];
    --i;
  }
  return 1;
}

// Frees what the template owns but not the entry itself; the cleared pointer and count keep a
// second call from freeing twice.
void DmDestroyTemplateProc(DmObjectEntry* e) {
  if (!e || e->type != DsCtemplate) return;
  auto* t = static_cast<DmTemplateEntry*>(e);
  if (t->attributes) DsFreeAttributeArray(t->attributes, t->count);
  t->attributes = nullptr;
  t->count = 0;
}

void DmSetTemplate(DmProcessEntry* p, std::int32_t id) {
  DmObjectEntry* e = p ? DmFindObject(p, id) : nullptr;
  if (!e || e->type != DsCtemplate) {
    DmReportMessage(kSource, __LINE__, "DmSetTemplate", 4, DM_NOTEMPLATE, id, pid(p));
    return;
  }
  auto* t = static_cast<DmTemplateEntry*>(e);
  // Values already in the request win over the template's, since just the missing ones are added.
  DsAddMissingAttributes(t->attributes, t->count);
}

// ---- Accelerator tables ----

int DmCreateAccelTableObjectProc(DmProcessEntry* p, std::int32_t object, const DmObjectClassRec*) {
  std::intptr_t parent = 0;
  const bool given = DsGetAttribute(DsNparent, &parent) != 0;
  DmObjectEntry* window = given ? DmFindObject(p, static_cast<std::int32_t>(parent)) : nullptr;
  if (!window || window->type != DsCmwindow) {
    DmReportMessage(kSource, __LINE__, "DmCreateAccelTableObjectProc", 4, DM_NOMWIN,
                    static_cast<int>(parent), pid(p));
    return 0;
  }
  // Made before the object, so that running out of memory here leaves no half-built table behind;
  // if the object fails instead, the hash table is destroyed again.
  DsHashTable* accelerators = DsCreateHashTable(DM_ACCEL_BUCKETS, DS_FREE_MAL);
  if (!accelerators) return 0;
  DmObjectRef* ref = DmCreateObjectRef(p, object, DsCacceleratorTable, nullptr, nullptr, nullptr);
  if (!ref) {
    DsDestroyHashTable(accelerators);
    return 0;
  }
  auto* t = static_cast<DmAccelTableEntry*>(ref->entry);
  t->accelerators = accelerators;
  t->window = window;
  t->window_id = window->id;
  // The subscript creates the window's entry for its first table.
  windows()[window].tables.push_back(t);
  return 1;
}

int DmGetAccelTableObjectProc(DmProcessEntry* p, DmObjectEntry* e) {
  DmAccelTableEntry* t = table_of(e);
  if (!t) return 0;
  DsBeginReply(25, pid(p), e->id);
  DsSetAttribute(DsNobjectType, DsCacceleratorTable);
  // A table that outlived its window answers 0 as its parent, not the old id.
  DsSetAttribute(DsNparent, t->window ? t->window_id : 0);
  DsSendReply();
  flush();
  return 1;
}

void DmDestroyAccelTableObjectProc(DmObjectEntry* e) {
  DmAccelTableEntry* t = table_of(e);
  if (!t) return;
  // Must come while the entry is still valid, or the window's list and current pointer would keep
  // naming a dead table.
  detach(t);
  if (t->accelerators) DsDestroyHashTable(t->accelerators);
  t->accelerators = nullptr;
}

void DmDumpAccelTableObjectProc(DmObjectEntry* e) {
  DmAccelTableEntry* t = table_of(e);
  if (!t) return;
  DsTrace(", accel=[mwindow=%d]\n", t->window ? t->window_id : 0);
  if (!t->accelerators) return;
  for (void* r = DsFirstHashElement(t->accelerators); r;
       r = DsNextHashElement(t->accelerators, r)) {
    auto* a = static_cast<DmAccelerator*>(r);
    // The cast back to signed undoes the unsigned storage, so a code of -1 prints as -1.
    DsTrace("\t\tcore=[key=%6ld,type=%20.20s,object=%d,return_value=%6d]\n",
            static_cast<long>(static_cast<std::int32_t>(a->links.key)), "DsCaccelerator", a->object,
            a->return_value);
  }
}

// ---- Accelerators ----

int DmCreateAccelerator(DmProcessEntry* p, DmObjectEntry* table, std::int32_t key) {
  DmAccelTableEntry* t = table_of(table);
  std::intptr_t type = 0;
  if (!DsGetAttribute(DsNobjectType, &type) || type != kAcceleratorType) {
    DmReportMessage(kSource, __LINE__, "DmCreateAccelerator", 4, DM_NOOBJTYPE, key, 0);
    return 0;
  }
  if (!t || !t->accelerators) return 0;
  // Keys are unique within a table: a second accelerator for the same code is refused and the
  // first stays as it was.
  if (find(t, key)) {
    DmReportMessage(kSource, __LINE__, "DmCreateAccelerator", 4, DM_DUPLACCEL, key, pid(p));
    return 0;
  }
  auto* a = static_cast<DmAccelerator*>(
      mal_malloc(sizeof(DmAccelerator), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!a) return 0;
  a->links.key = static_cast<std::uint32_t>(key);
  a->object = request_int(DsNobject);
  a->return_value = request_int(DsNreturnValue);
  // Chosen once, at creation, by whether the process has a push button of that id: 17 if so,
  // otherwise 14, also when the id names nothing.
  a->event_type =
      DmFindObjectOfType(p, a->object, DsCpushButton) ? kButtonSelect : kButtonDoublePress;
  DsInsertHashElement(t->accelerators, a);
  return 1;
}

int DmChangeAccelerator(DmProcessEntry* p, DmObjectEntry* table, std::int32_t key) {
  DmAccelerator* a = find(table_of(table), key);
  if (!a) {
    DmReportMessage(kSource, __LINE__, "DmChangeAccelerator", 4, DM_NOOBJ, key, pid(p));
    return 0;
  }
  // The record is edited in place, so its key and its position in the hash table don't change.
  a->object = request_int(DsNobject);
  a->return_value = request_int(DsNreturnValue);
  return 1;
}

int DmGetAccelerator(DmProcessEntry* p, DmObjectEntry* table, std::int32_t key) {
  DmAccelerator* a = find(table_of(table), key);
  if (!a) {
    // The error reply answers the requester; the report that follows is a separate message.
    DsSendReplyError(30, pid(p), key);
    DmReportMessage(kSource, __LINE__, "DmGetAccelerator", 4, DM_NOOBJ, key, pid(p));
    return 0;
  }
  DsBeginReply(30, pid(p), key);
  DsSetAttribute(DsNobject, a->object);
  DsSetAttribute(DsNreturnValue, a->return_value);
  DsSendReply();
  flush();
  return 1;
}

// Accelerators have nothing to query, so the answer is an error reply whatever the table or key.
int DmQueryAccelerator(DmProcessEntry* p, DmObjectEntry*, std::int32_t key) {
  DsSendReplyError(31, pid(p), key);
  return 0;
}

int DmDestroyAccelerator(DmProcessEntry* p, DmObjectEntry* table, std::int32_t key) {
  DmAccelTableEntry* t = table_of(table);
  DmAccelerator* a = find(t, key);
  if (!a) {
    DmReportMessage(kSource, __LINE__, "DmDestroyAccelerator", 4, DM_NOOBJ, key, pid(p));
    return 0;
  }
  // A record was found, so the table isn't null here. Pointers from DmFindAccelerator to this
  // record end with it.
  DsRemoveAndFreeHashElement(t->accelerators, a);
  return 1;
}

// ---- The main window's attribute ----

void DmSetAcceleratorTable(int mode, const DmResourceRow* row, DmProcessEntry* p, DmObjectEntry* e,
                           int index, TsArg*, int*, DmReleaseSlot*) {
  if (e->type != DsCmwindow || mode == DM_MODE_COLLECT) return;
  if (mode == DM_MODE_ANSWER) {
    DmObjectEntry* current = DmMWinCurrentAccelTable(e);
    DsSetAttribute(row->id, current ? current->id : 0);
    return;
  }
  std::intptr_t v = 0;
  // A negative index leaves the id at 0, which means "no current table": the selection is cleared
  // without a message.
  if (index >= 0) DsRequestAttributeValue(index, &v);
  const auto id = static_cast<std::int32_t>(v);
  DmObjectEntry* found = id ? DmFindObject(p, id) : nullptr;
  DmAccelTableEntry* t = table_of(found);
  auto it = windows().find(e);
  // The table must belong to this very window. Otherwise the window loses its current table but
  // keeps its list, and a nonzero id is reported, either as unknown or as the wrong kind of
  // object.
  if (!t || t->window != e || it == windows().end()) {
    if (it != windows().end()) it->second.current = nullptr;
    if (id && !found)
      DmReportMessage(kSource, __LINE__, "DmSetAcceleratorTable", 4, DM_NOOBJ, id, pid(p));
    else if (id)
      DmReportMessage(kSource, __LINE__, "DmSetAcceleratorTable", 3, DM_WRONGOBJTYPE, id,
                      DsObjectTypeName(found->type));
    return;
  }
  WindowTables& w = it->second;
  // Moving the table to the end gives detach its fallback order: with A, B, C, choosing A gives B,
  // C, A, and destroying A then makes C current.
  w.tables.erase(std::remove(w.tables.begin(), w.tables.end(), t), w.tables.end());
  w.tables.push_back(t);
  w.current = t;
}

int DmMWinAccelTableCount(DmObjectEntry* window) {
  auto it = windows().find(window);
  return it == windows().end() ? 0 : static_cast<int>(it->second.tables.size());
}

DmObjectEntry* DmMWinCurrentAccelTable(DmObjectEntry* window) {
  auto it = windows().find(window);
  return it == windows().end() ? nullptr : it->second.current;
}

// The tables themselves survive, with their accelerators, and can still be read or destroyed by
// id. Clearing their window pointers first is what lets their later destruction skip the map.
void DmMWinReleaseAccelTables(DmObjectEntry* window) {
  auto it = windows().find(window);
  if (it == windows().end()) return;
  for (DmAccelTableEntry* t : it->second.tables) t->window = nullptr;
  windows().erase(it);
}

// A window with tables but no current one finds nothing, as the null table passes through find.
const DmAccelerator* DmFindAccelerator(DmObjectEntry* window, std::int32_t key) {
  auto it = windows().find(window);
  return it == windows().end() ? nullptr : find(it->second.current, key);
}

void DmInstallTemplateAndAccelProcs() {
  // Static because the class row keeps the address after this function returns.
  static const DmSubObjectProcs accelerators = {DmCreateAccelerator, DmChangeAccelerator,
                                                DmGetAccelerator, DmQueryAccelerator,
                                                DmDestroyAccelerator};
  DmObjectClassRec& t = DmObjectClassTable[DsCtemplate];
  // The record size must match the type that the class's procedures cast their entries to.
  t.record_size = sizeof(DmTemplateEntry);
  t.create = DmCreateTemplateProc;
  t.change = DmChangeTemplateProc;
  t.destroy = DmDestroyTemplateProc;
  DmObjectClassRec& a = DmObjectClassTable[DsCacceleratorTable];
  a.record_size = sizeof(DmAccelTableEntry);
  a.create = DmCreateAccelTableObjectProc;
  a.get = DmGetAccelTableObjectProc;
  a.destroy = DmDestroyAccelTableObjectProc;
  a.dump = DmDumpAccelTableObjectProc;
  if (a.extension) a.extension->sub_objects = &accelerators;
}
