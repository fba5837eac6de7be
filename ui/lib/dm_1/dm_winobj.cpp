// The generic object request handlers and the shared widget procedures.
#include "dm_winobj.h"

#include "dm_mnobj.h"

#include "al_alloc.h"
#include "al_stream.h"
#include "dm_accel.h"
#include "dm_barobj.h"
#include "dm_callback.h"
#include "dm_gwobj.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_wused.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_callback.h"
#include "ts_classes_shells.h"
#include "ts_display.h"
#include "ts_object.h"
#include "ts_quark.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_winobj";
constexpr const char* kTag = "ui/lib/dm_1/dm_winobj@args";

DmToolkitCallObserver g_observer = nullptr;

// Called just before each toolkit call, so the observer sees the arguments as they go in; for
// getValues that is before the values are fetched.
void observe(const char* operation, const TsArg* args, int count) {
  if (g_observer) g_observer(operation, args, count);
}

int process_id(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// The working argument list of one request: fixed arrays of 32 pairs and
// slots, or allocated ones when the capacity is larger.
class ArgStorage {
 public:
  // With the fixed size of 32, a wish for 10 uses the arrays inside the object and one for 40
  // allocates 40 of each. Either allocation may fail, so ok() must be tested before build() or
  // args().
  explicit ArgStorage(int wanted) {
    capacity_ = wanted > DM_FIXED_ARGS ? wanted : DM_FIXED_ARGS;
    if (capacity_ > DM_FIXED_ARGS) {
      args_ = static_cast<TsArg*>(mal_malloc(static_cast<long>(sizeof(TsArg)) * capacity_, kTag,
                                             MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
      slots_ = static_cast<DmReleaseSlot*>(
          mal_malloc(static_cast<long>(sizeof(DmReleaseSlot)) * capacity_, kTag,
                     MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    } else {
      args_ = fixed_args_;
      slots_ = fixed_slots_;
    }
  }
  // The slots release what they hold before their array goes. The comparison with the fixed arrays
  // keeps mal_free away from memory that is part of this object.
  ~ArgStorage() {
    if (slots_) DmFreeReleaseSlots(slots_, used_);
    if (args_ != fixed_args_ && args_) mal_free(args_, kTag);
    if (slots_ != fixed_slots_ && slots_) mal_free(slots_, kTag);
  }
  // args_ and slots_ may point into this very object or own allocated blocks; a copy would share
  // them and release them twice.
  ArgStorage(const ArgStorage&) = delete;
  ArgStorage& operator=(const ArgStorage&) = delete;
  bool ok() const { return args_ && slots_; }
  // Arguments are appended after those already counted, while the slots start again at the first.
  // used_ keeps the highest number seen, so a second pass that uses fewer slots does not make the
  // destructor miss some.
  void build(int mode, DmProcessEntry* p, DmObjectEntry* e) {
    int used = 0;
    DmProcessArgList(mode, p, e, args_, &count_, capacity_, slots_, capacity_, &used);
    if (used > used_) used_ = used;
  }
  void release() {
    DmFreeReleaseSlots(slots_, used_);
    // Setting the number to 0 keeps the destructor from releasing the same slots again.
    used_ = 0;
  }
  TsArg* args() { return args_; }
  int* count() { return &count_; }
  int capacity() const { return capacity_; }
  Cardinal size() const { return static_cast<Cardinal>(count_); }
  // Only the arguments start over; the slots keep their contents, which the answer pass of
  // DmGetWidgetProc reads.
  void reset_count() { count_ = 0; }

 private:
  TsArg fixed_args_[DM_FIXED_ARGS]{};
  DmReleaseSlot fixed_slots_[DM_FIXED_ARGS]{};
  TsArg* args_ = nullptr;
  DmReleaseSlot* slots_ = nullptr;
  int capacity_ = 0, count_ = 0, used_ = 0;
};

TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

bool is_one_of(std::int32_t type, std::initializer_list<std::int32_t> types) {
  for (std::int32_t t : types)
    if (t == type) return true;
  return false;
}

// Undoes a create that cannot finish: the entry and its reference go
// (there is no object without its widget).
void discard(DmProcessEntry* p, DmObjectEntry* e, DmObjectRef* ref) {
  // Just one branch runs. Sub-items have no reference, so their entry is destroyed directly.
  if (ref) {
    DmDestroyObjectRef(p, ref);
  } else if (e) {
    DmDestroyObject(e);
  }
}

// The parent widget of a new object of TYPE under OWNER, by the parent
// rules; null with a report when OWNER is of the wrong type.
bool parent_widget(std::int32_t object, std::int32_t type, DmObjectEntry* owner,
                   TsObjectRec** widget, bool* manage) {
  *manage = false;
  // Besides the widget, the result says through *manage whether it is one of the window's area
  // widgets, which the caller has to manage if that has not happened yet.
  DmWindowEntry* w = DmWindow(owner);
  // No window owner is not an error: the result is true with a null parent, and the caller creates
  // the widget without one.
  if (!w) {
    *widget = nullptr;
    return true;
  }
  auto wrong = [&] {
    // *widget is left unset on this path, so the caller must stop on false without reading it.
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 3, DM_WRONGPARENTTYPE, owner->id,
                    object, DsObjectTypeName(owner->type));
    return false;
  };
  switch (type) {
    case DsCcwindow:
      if (owner->type != DsCmwindow) return wrong();
      *widget = static_cast<DmMainWindowEntry*>(w)->base_widget.get();
      *manage = true;
      return true;
    case DsCbarMenu:
    case DsCpopupMenu:
    case DsCtoolBar:
    case DsCheaderBar:
      if (owner->type != DsCmwindow && owner->type != DsCpwindow) return wrong();
      *widget = w->root_widget.get();
      *manage = true;
      return true;
    case DsCspeedBar:
      if (owner->type != DsCmwindow) return wrong();
      *widget = static_cast<DmMainWindowEntry*>(w)->speed_bar_area.get();
      *manage = true;
      return true;
    case DsCradioButton:
      if (owner->type != DsCradioBox) return wrong();
      *widget = w->widget.get();
      return true;
    case DsCstatusBar:
      if (owner->type != DsCmwindow) return wrong();
      *widget = w->root_widget.get();
      *manage = true;
      return true;
    default:
      *widget = w->widget.get();
      return true;
  }
}

// The owner of a new object of ROW's type: false with a report when the
// request's parent does not do.
bool find_owner(DmProcessEntry* p, std::int32_t object, std::int32_t type, DmObjectEntry** owner) {
  *owner = nullptr;
  // These types stand alone: the request's parent is not even read and the owner stays null.
  if (is_one_of(type,
                {DsColeServer, DsColeAutomation, DsColeClassFactory, DsChelpViewer, DsCclipboard}))
    return true;
  std::intptr_t parent = 0;
  // A missing parent attribute is refused even for the types that can do without an owner further
  // down, such as DsCapplication; they must send one, though it need not be found.
  if (!DsGetAttribute(DsNparent, &parent)) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 4, DM_NOPARENT, object, process_id(p));
    return false;
  }
  const auto id = static_cast<std::int32_t>(parent);
  DmObjectEntry* e = DmFindObject(p, id);
  if (type == DsCmessageBox) {
    // A message box may name parent 0 and then has no owner. Any other id must lead to an object
    // with a widget, or the request is refused below.
    if (id == 0) return true;
    if (e && widget_of(e)) {
      *owner = e;
      return true;
    }
  } else if (e && DmIsWindowObject(e) && widget_of(e)) {
    *owner = e;
    return true;
  } else if (type == DsCapplication || type == DsCfile) {
    return true;  // created without parent
  }
  DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 4, DM_NOOBJ, id, process_id(p));
  return false;
}

// A request naming a template gets the template's attributes it lacks.
void apply_template(DmProcessEntry* p) {
  std::intptr_t id = 0;
  if (DsGetAttribute(DsNtemplate, &id)) DmSetTemplate(p, static_cast<std::int32_t>(id));
}

DmProcessEntry* find_process(std::int32_t process) {
  DmProcessEntry* p = DmFindProcess(process);
  if (!p) DmReportMessage(kSource, __LINE__, "DmFindProcess", 4, DM_NOPROC, process);
  return p;
}

}  // namespace

// ---- Request handlers ----

void DmCreateWinObject(std::int32_t process, std::int32_t object) {
  DmProcessEntry* p = find_process(process);
  if (!p) return;
  // Must come before the attributes are read: the template may supply any that the request lacks,
  // the object type included.
  apply_template(p);
  // The -1 stays when no type is given. It fails the range test, so row is null and the request
  // ends in the DM_NOOBJTYPE report.
  std::intptr_t type = -1;
  DsGetAttribute(DsNobjectType, &type);
  const DmObjectClassRec* row =
      type >= 0 && type < ds_object_count ? DmClassOf(static_cast<std::int32_t>(type)) : nullptr;
  // Sub-items are made only by their container, whether or not their class
  // has a create procedure.
  if (row && (row->flags & DM_CLASS_SUBITEM)) {
    DmReportMessage(kSource, __LINE__, "DmCreateWinObject", 3, DM_WRONGOBJTYPE, object,
                    DsObjectTypeName(row->type));
    return;
  }
  if (!row || !row->create) {
    DmReportMessage(kSource, __LINE__, "DmCreateWinObject", 4, DM_NOOBJTYPE, object,
                    static_cast<int>(type));
    return;
  }
  row->create(p, object, row);
}

namespace {

// Finds the process and object of a request. REPLY_TYPE is 0 for requests that expect no answer;
// otherwise a failure also sends an error reply of that type. *PE is set even when the result is
// null, and may itself be null.
DmObjectEntry* find_for_request(std::int32_t process, std::int32_t object, int reply_type,
                                DmProcessEntry** pe) {
  DmProcessEntry* p = DmFindProcess(process);
  DmObjectEntry* e = p ? DmFindObject(p, object) : nullptr;
  *pe = p;
  if (e) return e;
  if (reply_type) {
    // The error reply is sent whichever of the two lookups failed, and the report follows. The
    // silence for process 1 applies only to requests without a reply.
    DsSendReplyError(reply_type, process, object);
  } else if (process == 1 && p) {
    return nullptr;  // process 1 changes and destroys unknown objects silently
  }
  if (!p)
    DmReportMessage(kSource, __LINE__, "DmFindProcess", 4, DM_NOPROC, process);
  else
    DmReportMessage(kSource, __LINE__, "DmFindObject", 4, DM_NOOBJ, object, process);
  return nullptr;
}

}  // namespace

void DmChangeWinObject(std::int32_t process, std::int32_t object) {
  DmProcessEntry* p = nullptr;
  DmObjectEntry* e = find_for_request(process, object, 0, &p);
  if (!e) return;
  // Merged before the change procedure runs, since that walks the request's attributes.
  apply_template(p);
  const DmObjectClassRec* row = DmClassOf(e->type);
  if (row && row->change) row->change(p, e);
}

void DmGetWinObject(std::int32_t process, std::int32_t object) {
  DmProcessEntry* p = nullptr;
  // The same 25 that DmGetWidgetProc uses for its normal answer.
  DmObjectEntry* e = find_for_request(process, object, 25, &p);
  if (!e) return;
  const DmObjectClassRec* row = DmClassOf(e->type);
  if (row && row->get) row->get(p, e);
}

void DmQueryWinObject(std::int32_t process, std::int32_t object) {
  DmProcessEntry* p = nullptr;
  DmObjectEntry* e = find_for_request(process, object, 26, &p);
  if (!e) return;
  const DmObjectClassRec* row = DmClassOf(e->type);
  if (row && row->query) row->query(p, e);
}

void DmDestroyWinObject(std::int32_t process, std::int32_t object) {
  DmProcessEntry* p = nullptr;
  if (!find_for_request(process, object, 0, &p)) return;
  // The request ends this process's reference, not the entry itself: through DmLinkWinObject other
  // processes may hold references to the same object.
  DmDestroyObjectRef(p, DmFindObjectRef(p, object));
}

// Gives PROCESS a reference to an object that lives in the process named by DsNprocess. Both
// processes must exist, and the object is looked up in the second.
void DmLinkWinObject(std::int32_t process, std::int32_t object) {
  DmProcessEntry* a = find_process(process);
  if (!a) return;
  std::intptr_t from = 0;
  DsGetAttribute(DsNprocess, &from);
  DmProcessEntry* b = find_process(static_cast<std::int32_t>(from));
  if (!b) return;
  DmObjectEntry* e = DmFindObject(b, object);
  if (!e) {
    DmReportMessage(kSource, __LINE__, "DmLinkWinObject", 4, DM_NOOBJ, object,
                    static_cast<int>(from));
    return;
  }
  // An id already known to the receiving process is left alone: no second reference is added and
  // the class's link procedure does not run again.
  if (DmFindObject(a, object)) return;
  if (!DmLinkObjectRef(a, e)) return;
  if (const DmObjectClassRec* row = DmClassOf(e->type); row && row->link) row->link(a, e, b);
}

// The former observer is returned so that a caller can put it back; null turns observing off.
DmToolkitCallObserver DmSetToolkitCallObserver(DmToolkitCallObserver observer) {
  DmToolkitCallObserver old = g_observer;
  g_observer = observer;
  return old;
}

// ---- Shared procedures ----

int DmCreateWidgetProc(DmProcessEntry* p, std::int32_t object, const DmObjectClassRec* row) {
  // Runs in stages: check owner and parent, make entry and reference, collect arguments, create
  // the widget, bind it to the entry, then attach callbacks. Until the entry exists a failure
  // simply returns 0; after that, what was made has to be undone as well.
  if (!row || !row->widget_class) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 3, DM_INTERR);
    return 0;
  }
  DmObjectEntry* owner = nullptr;
  if (!find_owner(p, object, row->type, &owner)) return 0;
  TsObjectRec* parent = nullptr;
  bool manage = false;
  if (!parent_widget(object, row->type, owner, &parent, &manage)) return 0;
  if (row->type == DsCstatusBar && owner && owner->type == DsCmwindow &&
      !(DmMWinFlags(owner) & DM_MWIN_NO_STATUS_BAR)) {
    // The window shows its own status bar: a second one is refused.
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 4, DM_DUPSTATUSBAR, object,
                    process_id(p));
    return 0;
  }
  if (owner && !parent) {
    // The owner lacks the widget that children of this type go under (a
    // main window without its character-session base or speed-bar area):
    // a widget without parent would outlive the owner it points to.
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 4, DM_WRONGPARENT, owner->id,
                    process_id(p));
    return 0;
  }
  // Done while there is no entry yet, so a failure here leaves nothing to undo.
  if (row->type == DsCtoolBar && !DmInitToolBarObject(p, object)) return 0;
  if (manage && parent && !parent->isManaged()) parent->manageChild();

  ArgStorage storage(row->resource_count + DM_CREATE_EXTRA);
  if (!storage.ok()) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 3, DM_INTERR);
    return 0;
  }
  // A sub-item gets an entry but no reference in the process, so ref is null for it by design and
  // only counts as a failure for other types.
  const bool subitem = row->flags & DM_CLASS_SUBITEM;
  DmObjectEntry* e = DmCreateObject(object, row->type, owner);
  DmObjectRef* ref = e && !subitem ? DmAddObjectRef(p, e) : nullptr;
  if (!e || (!subitem && !ref)) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 3, DM_INTERR);
    if (e) DmDestroyObject(e);
    return 0;
  }
  if (row->add_args) row->add_args(p, e, storage.args(), storage.count(), storage.capacity());
  // What add_args used must leave one place for each resource of the class. With 10 resources and
  // a capacity of 32, it may have used at most 22.
  if (*storage.count() + row->resource_count > storage.capacity()) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 3, DM_INTERR);
    discard(p, e, ref);
    return 0;
  }
  storage.build(DM_MODE_CREATE, p, e);

  std::intptr_t name_value = 0;
  // The attribute serves as name only if it is a non-null string; otherwise the widget is named
  // after its type.
  const char* name = DsGetAttribute(DsNwindowName, &name_value) &&
                             DsDataTypeOfAttribute(DsNwindowName) == DS_STRING && name_value
                         ? reinterpret_cast<const char*>(name_value)
                         : DsObjectTypeName(row->type);
  TsObjectRec* widget = nullptr;
  if (row->flags & DM_CLASS_SHELL) {
    // A shell is created without a parent, so the parent found above is not passed and needs no
    // composite test.
    storage.args()[*storage.count()] = TsArg{"input", 1};
    ++*storage.count();
    observe("createShell", storage.args(), *storage.count());
    widget =
        tsCreateShell(name, row->widget_class, &tsShellClassRec, storage.args(), storage.size());
  } else if (parent && !parent->isComposite()) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 4, DM_WRONGPARENT,
                    owner ? owner->id : 0, process_id(p));
    discard(p, e, ref);
    return 0;
  } else {
    observe("create", storage.args(), *storage.count());
    widget = tsCreateObject(name, row->widget_class, parent, storage.args(), storage.size());
    // Classes flagged DM_CLASS_CREATE stay unmanaged after creation, as does a widget without
    // parent.
    if (widget && !(row->flags & DM_CLASS_CREATE) && parent) widget->manageChild();
  }
  if (!widget) {
    DmReportMessage(kSource, __LINE__, "DmCreateWidgetProc", 3, DM_INTERR);
    discard(p, e, ref);
    return 0;
  }
  // Sub-items are bound through their entry, the others through the reference, in line with how
  // each was made above.
  const int bound =
      subitem ? DmUpdateWObject(e, widget, widget) : DmUpdateObjectEntry(ref, widget, widget);
  if (!bound) {
    widget->destroy();
    if (subitem) DmDestroyObject(e);
    return 0;
  }
  if (row->type == DsCcwindow) widget->setKeyboardFocus(true);
  // Runs once the widget is bound, so the procedure can reach it through the entry.
  if (row->post_create) row->post_create(p, e, row);
  if (const int index = DsFindRequestAttribute(DsNsetState); index >= 0) {
    const DmResourceRow* state = DmResourceRowOf(DsNsetState);
    // The state handler runs in change mode, as it needs the finished widget. It has a slot of its
    // own because those of the storage still hold what the create call used; arguments it appends
    // are not passed on.
    storage.reset_count();
    DmReleaseSlot slot{};
    if (state && state->change)
      state->change(DM_MODE_CHANGE, state, p, e, index, storage.args(), storage.count(), &slot);
    DmFreeReleaseSlots(&slot, 1);
  }
  // The toolkit has taken the create arguments by now, so the slots can go. The early returns
  // above leave this to the destructor.
  storage.release();
  // Added after the state was set, so the steps above cannot trigger this callback. It receives
  // the entry as its data, which must stay valid as long as the callback can fire.
  if (row->callback_name && row->callback)
    widget->addCallback(tsQuark(row->callback_name),
                        new TsFunctionCallback(widget, row->callback, e));
  DmAddObjectCallbacks(e, widget);
  return 1;
}

int DmChangeWidgetProc(DmProcessEntry* p, DmObjectEntry* e) {
  TsObjectRec* widget = widget_of(e);
  if (!widget) {
    DmReportMessage(kSource, __LINE__, "DmChangeWidgetProc", 4, DM_NOWID, e->id, process_id(p));
    return 0;
  }
  const DmObjectClassRec* row = DmClassOf(e->type);
  // The storage lives until the function returns, so texts replaced by the handlers are released
  // only after setValues has taken the new ones.
  ArgStorage storage((row ? row->resource_count : 0) + DM_CHANGE_EXTRA);
  if (!storage.ok()) return 0;
  storage.build(DM_MODE_CHANGE, p, e);
  // A handler may have acted on the object so that its widget went.
  widget = widget_of(e);
  // With nothing collected the toolkit is not called, and the request still counts as done.
  if (widget && *storage.count() > 0) {
    observe("setValues", storage.args(), *storage.count());
    widget->setValues(storage.args(), storage.size());
  }
  return 1;
}

// Works in two passes over the same slots: the collect pass prepares one argument for each wanted
// attribute, getValues fetches the values, and the answer pass puts them into the reply.
int DmGetWidgetProc(DmProcessEntry* p, DmObjectEntry* e) {
  TsObjectRec* widget = widget_of(e);
  if (!widget) {
    DmReportMessage(kSource, __LINE__, "DmGetWidgetProc", 4, DM_NOWID, e->id, process_id(p));
    return 0;
  }
  const DmObjectClassRec* row = DmClassOf(e->type);
  ArgStorage storage(row ? row->resource_count : 0);
  if (!storage.ok()) return 0;
  storage.build(DM_MODE_COLLECT, p, e);
  if (*storage.count() > 0) {
    observe("getValues", storage.args(), *storage.count());
    widget->getValues(storage.args(), storage.size());
  }
  const bool subitem = row && (row->flags & DM_CLASS_SUBITEM);
  // The reply has to be open before the answer pass, whose handlers add to it. Sub-items answer
  // with type 30, other objects with 25.
  DsBeginReply(subitem ? 30 : 25, process_id(p), e->id);
  // The argument list restarts while the slots stay, since they carry the fetched values into the
  // second pass.
  storage.reset_count();
  storage.build(DM_MODE_ANSWER, p, e);
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

void DmAddWidgetArgsProc(DmProcessEntry* p, DmObjectEntry* e, TsArg* args, int* count,
                         int capacity) {
  auto append = [&](const char* name, std::intptr_t value) {
    // A full list drops the argument without a report; the capacity check in DmCreateWidgetProc
    // after this call catches a list with too little room left.
    if (*count >= capacity) return;
    args[*count] = TsArg{name, value};
    ++*count;
  };
  DmWindowEntry* w = DmWindow(e);
  if (w) append("ic", 0);  // the main window's input context: none
  switch (e->type) {
    case DsCradioButton:
      append("isRadioButton", 1);
      break;
    case DsCcolorCell:
      if (w) {
        TsPixel pixel = 0;
        const bool got = TsColorTable::instance().allocColorCell(&pixel);
        // process_word records whether a cell was obtained and class_word which one. Pixel 0 may
        // be a real cell, so the pixel alone could not tell, and DmDestroyWidgetProc frees by
        // process_word.
        w->process_word = got ? 1 : 0;
        w->class_word = reinterpret_cast<void*>(static_cast<std::uintptr_t>(pixel));
      }
      break;
    case DsColeClassFactory:
    case DsColeServer:
    case DsColeAutomation:
    case DsCapplication:
    case DsCmessageBox:
      // For these types process_word is the process id, whereas a colour cell keeps a flag there
      // and a tree an item table: check the type before reading it.
      if (w) w->process_word = process_id(p);
      break;
    default:
      break;
  }
}

// Cleans up what hangs on an entry: links, menus, accelerator tables, colour cell and kept copies.
// An unknown class counts as having no flags, so only the steps chosen by type, and the last one,
// apply.
void DmDestroyWidgetProc(DmObjectEntry* e) {
  const DmObjectClassRec* row = DmClassOf(e->type);
  const std::uint32_t flags = row ? row->flags : 0;
  if (flags & DM_CLASS_FONTSET) DmUnlinkWhereUsed(e, 0);
  if ((flags & DM_CLASS_POPUP) || e->type == DsCpopupMenu) DmReleasePopupMenu(e);
  if (e->type == DsCdrawnButton) DmUnlinkAllWhereUsed(e);
  // A main window's accelerator tables stay, without their window.
  if (e->type == DsCmwindow) DmMWinReleaseAccelTables(e);
  if (e->type == DsCcolorCell) {
    DmWindowEntry* w = DmWindow(e);
    if (w && w->process_word)
      TsColorTable::instance().freeColorCell(
          static_cast<TsPixel>(reinterpret_cast<std::uintptr_t>(w->class_word)));
  }
  // The copies are keyed by the entry's address. If they stayed, a later entry at the same address
  // would find them as its own.
  DmFreeEntryTexts(e);
}

void DmInstallWidgetProcs() {
  // The menus' own procedures first; the standard ones fill the rest.
  DmInstallMenuProcs();
  DmInstallGWindowProcs();
  DmInstallBarProcs();
  // The classes of the standard widget set, and those that use some of its
  // procedures beside their own.
  static constexpr std::int32_t kStandard[] = {
      DsCcwindow,      DsCpwindow,         DsCpushButton, DsCmenuButton,    DsClabel,
      DsCrowColumn,    DsCfield,           DsCscrollbar,  DsCframe,         DsCscrollWindow,
      DsCspeedBar,     DsCcheckBox,        DsCradioBox,   DsCradioButton,   DsClistBox,
      DsCcomBox,       DsCdDComBox,        DsCdDListBox,  DsCdrawnButton,   DsCtoolBar,
      DsCcolorCell,    DsColeClassFactory, DsColeServer,  DsColeAutomation, DsCapplication,
      DsCfile,         DsChelpViewer,      DsCgrid,       DsCtabFrame,      DsCstatusBar,
      DsCtrackbar,     DsCgraph,           DsCclipboard,  DsCtree,          DsCmessageBox,
      DsCbrowseButton, DsCnavigator,       DsCgwindow,    DsCbarMenu,       DsCpopupMenu,
      DsCheaderBar};
  // Fills only empty members, so whatever the menu, window and bar installers set before stays,
  // and a second run changes nothing. T indexes the class table directly and must be a valid type.
  auto install = [](std::int32_t t) {
    DmObjectClassRec& r = DmObjectClassTable[t];
    if (!r.create) r.create = DmCreateWidgetProc;
    if (!r.change) r.change = DmChangeWidgetProc;
    // The class factory type gets no get procedure from here.
    if (!r.get && t != DsColeClassFactory) r.get = DmGetWidgetProc;
    if (!r.destroy) r.destroy = DmDestroyWidgetProc;
    // The list and combo types are left without the extra arguments, so they are created without
    // the "ic" argument.
    const bool no_args = is_one_of(t, {DsClistBox, DsCcomBox, DsCdDComBox, DsCdDListBox});
    if (!r.add_args && !no_args) r.add_args = DmAddWidgetArgsProc;
  };
  for (std::int32_t t : kStandard) install(t);
  // The date-time field: a plain widget with its value in "string".
  install(DsCdateTime);
}
