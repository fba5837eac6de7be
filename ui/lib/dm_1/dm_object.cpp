// Object entries and references, their coupling to the toolkit's widgets,
// and their trace dump.
#include "dm_object.h"

#include <algorithm>

#include "al_alloc.h"
#include "dm_class.h"
#include "dm_messages.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_vocab.h"
#include "ts_names.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_object";
constexpr const char* kEntryTag = "ui/lib/dm_1/dm_object@entry";
constexpr const char* kRefTag = "ui/lib/dm_1/dm_object@ref";

// ---- The toolkit's side: the destroy callback on a root widget ----

void add_destroy_callback(TsObjectRec* widget, DmObjectRef* ref) {
  widget->addCallback(TsN_destroyCallback,
                      new TsFunctionCallback(widget, DmDestroyWidgetCallback, ref));
}

void remove_destroy_callback(TsObjectRec* widget, DmObjectRef* ref) {
  widget->removeCallback(TsN_destroyCallback,
                         TsFunctionCallback(widget, DmDestroyWidgetCallback, ref));
}

// Asks the toolkit to destroy WIDGET, unless it is on its way already (its
// destroy callbacks then come when the toolkit's destroy phase runs).
void destroy_widget(TsObjectRec* widget) {
  if (!widget->beingDestroyed) widget->destroy();
}

// The root widget of a window object while its record exists (also while
// the toolkit destroys it), else null.
TsObjectRec* root_of(const DmObjectEntry* e) {
  return DmIsWindowObject(e) ? static_cast<const DmWindowEntry*>(e)->root_widget.record() : nullptr;
}

void free_ref(DmObjectRef* ref) { mal_free(ref, kRefTag); }

// Whether REF is one of the references in TABLE (not just one with its
// key).
bool table_holds(DsHashTable* table, const DmObjectRef* ref) {
  if (!table->buckets) return false;
  const std::uint32_t key = ref->links.key;
  auto* e = static_cast<DmObjectRef*>(
      table->buckets[key % static_cast<std::uint32_t>(table->bucket_count)]);
  for (; e; e = static_cast<DmObjectRef*>(e->links.next))
    if (e == ref) return true;
  return false;
}

// The entry of process ID whose object table holds REF. Several entries can
// share an id (a second CreateProcess for it); *FOUND tells whether any
// entry has the id at all.
DmProcessEntry* process_holding(const DmObjectRef* ref, bool* found) {
  *found = false;
  DsHashTable* processes = DmProcessTable();
  if (!processes || !processes->buckets) return nullptr;
  const auto key = static_cast<std::uint32_t>(ref->process);
  auto* p = static_cast<DmProcessEntry*>(
      processes->buckets[key % static_cast<std::uint32_t>(processes->bucket_count)]);
  for (; p; p = static_cast<DmProcessEntry*>(p->links.next)) {
    if (p->links.key != key) continue;
    *found = true;
    if (table_holds(&p->objects, ref)) return p;
  }
  return nullptr;
}

std::uint32_t record_size(const DmObjectClassRec& row) {
  // A row that names no size (the types the client cannot create) still
  // gets room for the fields its flags give it.
  const std::uint32_t least =
      row.flags & DM_CLASS_WINDOW ? sizeof(DmWindowEntry) : sizeof(DmObjectEntry);
  return std::max(row.record_size, least);
}

void init_window(DmWindowEntry* w, DmObjectEntry* owner) {
  DmWindowEntry* from = DmWindow(owner);
  w->owner = owner;
  switch (w->type) {
    case DsCmwindow:
      w->main_window = w;
      return;
    case DsCpwindow:
      w->main_window = from ? from->main_window : nullptr;
      w->pseudo_window = w;
      if (w->main_window && w->main_window->type == DsCmwindow)
        w->process_word = static_cast<DmMainWindowEntry*>(w->main_window)->process_group;
      return;
    case DsColeClassFactory:
    case DsColeServer:
    case DsColeAutomation:
    case DsCapplication:
    case DsCfile:
    case DsChelpViewer:
    case DsCclipboard:
      w->main_window = nullptr;
      return;
    case DsCpopupMenu:
      w->class_word = DsCreateHashTable(DM_ITEM_BUCKETS, DS_FREE_MAL);
      break;
    case DsCtree:
      w->process_word =
          reinterpret_cast<std::intptr_t>(DsCreateHashTable(DM_ITEM_BUCKETS, DS_FREE_MAL));
      break;
    default:
      break;
  }
  if (from) {
    w->main_window = from->main_window;
    w->pseudo_window = from->pseudo_window;
  }
}

// The item tables of popup menus and trees, unless their class's destroy
// procedure took them already.
void free_item_tables(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (!w) return;
  if (w->type == DsCpopupMenu && w->class_word) {
    DsDestroyHashTable(static_cast<DsHashTable*>(w->class_word));
    w->class_word = nullptr;
  } else if (w->type == DsCtree && w->process_word) {
    DsDestroyHashTable(reinterpret_cast<DsHashTable*>(w->process_word));
    w->process_word = 0;
  }
}

}  // namespace

DmObjectEntry* DmCreateObject(std::int32_t id, std::int32_t type, DmObjectEntry* owner) {
  const DmObjectClassRec* row = DmClassOf(type);
  if (!row) {
    DmReportMessage(kSource, __LINE__, "DmCreateObject", 4, DM_NOOBJTYPE, id, type);
    return nullptr;
  }
  auto* e =
      static_cast<DmObjectEntry*>(mal_malloc(static_cast<long>(record_size(*row)), kEntryTag,
                                             MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!e) return nullptr;
  e->id = id;
  e->links = 1;
  e->type = type;
  e->event_mask = row->default_event_mask;
  e->flags = DM_OBJ_STATE;
  if (row->flags & DM_CLASS_WINDOW) e->flags |= DM_OBJ_WINDOW;
  if (row->flags & DM_CLASS_SUBITEM) e->flags |= DM_OBJ_SUBITEM;
  if (row->flags & DM_CLASS_SHAREABLE) e->flags |= DM_OBJ_SHAREABLE;
  if (e->flags & DM_OBJ_WINDOW) init_window(static_cast<DmWindowEntry*>(e), owner);
  return e;
}

DmObjectRef* DmAddObjectRef(DmProcessEntry* process, DmObjectEntry* entry) {
  if (!process || !entry) return nullptr;
  auto* ref = static_cast<DmObjectRef*>(
      mal_malloc(sizeof(DmObjectRef), kRefTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!ref) return nullptr;
  ref->links.key = static_cast<std::uint32_t>(entry->id);
  ref->process = static_cast<std::int32_t>(process->links.key);
  ref->entry = entry;
  DsInsertHashElement(&process->objects, ref);
  return ref;
}

DmObjectRef* DmCreateObjectRef(DmProcessEntry* process, std::int32_t id, std::int32_t type,
                               TsObjectRec* widget, TsObjectRec* root_widget,
                               DmObjectEntry* owner) {
  if (!process) return nullptr;
  DmObjectEntry* e = DmCreateObject(id, type, owner);
  if (!e) return nullptr;
  DmObjectRef* ref = DmAddObjectRef(process, e);
  if (!ref) {
    free_item_tables(e);
    mal_free(e, kEntryTag);
    return nullptr;
  }
  if (DmWindowEntry* w = DmWindow(e)) {
    w->widget.reset(widget);
    w->root_widget.reset(root_widget);
    if (root_widget) add_destroy_callback(root_widget, ref);
  }
  return ref;
}

DmObjectRef* DmLinkObjectRef(DmProcessEntry* process, DmObjectEntry* entry) {
  DmObjectRef* ref = DmAddObjectRef(process, entry);
  if (!ref) return nullptr;
  ++entry->links;
  if (TsObjectRec* root = root_of(entry)) add_destroy_callback(root, ref);
  return ref;
}

int DmUpdateObjectEntry(DmObjectRef* ref, TsObjectRec* widget, TsObjectRec* root_widget) {
  DmWindowEntry* w = ref ? DmWindow(ref->entry) : nullptr;
  auto fits = [](const TsObjectRef& slot, TsObjectRec* to) {
    return slot.empty() || slot.record() == to;
  };
  if (!w || w->links != 1 || !fits(w->widget, widget ? widget : root_widget) ||
      !fits(w->root_widget, root_widget ? root_widget : widget)) {
    DmReportMessage(kSource, __LINE__, "DmUpdateObjectEntry", 3, DM_NOCHANGE,
                    ref && ref->entry ? ref->entry->id : 0, ref ? ref->process : 0);
    return 0;
  }
  // A root widget that the slot held already carries this reference's
  // callback: a second one would free the reference twice.
  const bool had_root = !w->root_widget.empty();
  w->widget.reset(widget ? widget : root_widget);
  w->root_widget.reset(root_widget ? root_widget : widget);
  if (root_widget && !had_root) add_destroy_callback(root_widget, ref);
  return 1;
}

int DmUpdateWObject(DmObjectEntry* entry, TsObjectRec* widget, TsObjectRec* root_widget) {
  DmWindowEntry* w = DmWindow(entry);
  if (!w || w->links != 1 || !w->widget.empty() || !w->root_widget.empty()) {
    DmReportMessage(kSource, __LINE__, "_DmUpdateWObject", 3, DM_INTERR);
    return 0;
  }
  w->widget.reset(widget ? widget : root_widget);
  w->root_widget.reset(root_widget ? root_widget : widget);
  return 1;
}

void DmDestroyObjectRef(DmProcessEntry* process, DmObjectRef* ref) {
  if (!process || !ref) return;
  DmObjectEntry* e = ref->entry;
  TsObjectRec* widget = root_of(e);
  if (e->links <= 1) {
    if (widget) {
      destroy_widget(widget);  // the destroy callback finishes the work
      return;
    }
    DsRemoveHashElement(&process->objects, ref);
    DmDestroyObject(e);
    free_ref(ref);
    return;
  }
  --e->links;
  if (widget) remove_destroy_callback(widget, ref);
  DsRemoveHashElement(&process->objects, ref);
  free_ref(ref);
}

void DmFreeObjectRef(void* element) {
  auto* ref = static_cast<DmObjectRef*>(element);
  DmObjectEntry* e = ref->entry;
  if (!e) {
    free_ref(ref);
    return;
  }
  TsObjectRec* widget = root_of(e);
  if (e->links <= 1) {
    if (widget) {
      e->flags |= DM_OBJ_DESTROYING;
      destroy_widget(widget);  // the destroy callback frees entry and reference
      return;
    }
    DmDestroyObject(e);
    free_ref(ref);
    return;
  }
  if (widget) remove_destroy_callback(widget, ref);
  --e->links;
  free_ref(ref);
}

int DmDestroyWidgetCallback(TsObjectRec*, TsPointer client_data, TsPointer) {
  auto* ref = static_cast<DmObjectRef*>(client_data);
  DmObjectEntry* e = ref->entry;
  if (e->flags & DM_OBJ_DESTROYING) {
    DmDestroyObject(e);
    free_ref(ref);
    return 0;
  }
  bool known = false;
  DmProcessEntry* process = process_holding(ref, &known);
  if (!known) {
    DmReportMessage(kSource, __LINE__, "DmDestroyWidgetCallback", 4, DM_NOPROC, ref->process);
    return 0;
  }
  if (process)
    DsRemoveHashElement(&process->objects, ref);
  else if (e->links != 1)
    DmReportMessage(kSource, __LINE__, "DmDestroyWidgetCallback", 4, DM_NOOBJ, e->id, ref->process);
  if (--e->links <= 0) DmDestroyObject(e);
  free_ref(ref);
  return 0;
}

void DmDestroyObject(DmObjectEntry* e) {
  if (!e) return;
  if (e->flags & DM_OBJ_IN_USE) {
    e->flags |= DM_OBJ_PENDING;
    return;
  }
  const DmObjectClassRec* row = DmClassOf(e->type);
  if (row && row->destroy) row->destroy(e);
  DmFreeEntryTexts(e);  // the attribute values kept for its widget
  // Only an entry bound to widgets can hold the focus; it goes before its
  // main window (the toolkit destroys children first), so the main window
  // is still there.
  if (DmWindowEntry* w = DmWindow(e); w && !w->root_widget.empty()) {
    DmWindowEntry* main = w->main_window;
    if (main && main != w && main->type == DsCmwindow) {
      auto* m = static_cast<DmMainWindowEntry*>(main);
      if (m->focus_object == e) {
        m->focus_object = nullptr;
        if (TsObjectRec* to = m->widget.get()) to->setKeyboardFocus(true);
      }
    }
  }
  // What the entry still holds goes with it: the uses it makes of other
  // objects (a link left behind would name a freed user) and its item
  // tables.
  DmUnlinkAllWhereUsed(e);
  free_item_tables(e);
  mal_free(e, kEntryTag);
}

DmObjectRef* DmFindObjectRef(DmProcessEntry* process, std::int32_t id) {
  if (!process) return nullptr;
  return static_cast<DmObjectRef*>(
      DsFindHashElement(&process->objects, static_cast<std::uint32_t>(id)));
}

DmObjectEntry* DmFindObject(DmProcessEntry* process, std::int32_t id) {
  DmObjectRef* ref = DmFindObjectRef(process, id);
  return ref ? ref->entry : nullptr;
}

DmObjectEntry* DmFindObjectOfType(DmProcessEntry* process, std::int32_t id, std::int32_t type) {
  DmObjectEntry* e = DmFindObject(process, id);
  return e && e->type == type ? e : nullptr;
}

bool DmIsAncestorObject(DmObjectEntry* entry, DmObjectEntry* ancestor) {
  DmWindowEntry* w = DmWindow(entry);
  if (!w || !ancestor) return false;
  for (DmObjectEntry* o = w->owner; o;) {
    if (o == ancestor) return true;
    DmWindowEntry* ow = DmWindow(o);
    if (!ow || ow->main_window == ow) return false;
    o = ow->owner;
  }
  return false;
}

void DmDumpObjectRef(DmObjectRef* ref) {
  if (!ref) return;
  DmObjectEntry* e = ref->entry;
  if (!e) {
    DsTrace("object entry =%ld contains no object\n", static_cast<long>(ref->links.key));
    return;
  }
  DsTrace("\tcore=[id=%6ld,type=%15.15s,links=%2d]", static_cast<long>(e->id),
          DsObjectTypeName(e->type), e->links);
  const DmObjectClassRec* row = DmClassOf(e->type);
  if (row && row->dump)
    row->dump(e);
  else
    DsTrace("\n");
}

void DmDumpObjectTable(DmProcessEntry* process) {
  if (!process) return;
  for (void* e = DsFirstHashElement(&process->objects); e;
       e = DsNextHashElement(&process->objects, e))
    DmDumpObjectRef(static_cast<DmObjectRef*>(e));
}

void DmDumpWidgetObjectProc(DmObjectEntry* entry) {
  DmWindowEntry* w = DmWindow(entry);
  if (!w) {
    DsTrace("\n");
    return;
  }
  auto word = [](const TsObjectRef& r) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(r.record()));
  };
  DsTrace(",window=[widget=%x root=%x]\n", word(w->widget), word(w->root_widget));
}

int DmIsSecretObject(std::int32_t process, std::int32_t object) {
  DmObjectEntry* e = DmFindObjectOfType(DmFindProcess(process), object, DsCfield);
  const DmObjectClassRec* row = e ? DmClassOf(e->type) : nullptr;
  if (!row || row->record_size < sizeof(DmFieldEntry)) return 0;
  return static_cast<DmFieldEntry*>(e)->password_field != 0;
}
