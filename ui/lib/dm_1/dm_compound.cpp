// The compound create, change and get procedures and their internal-widget
// steps.
#include "dm_compound.h"

#include <cstdio>
#include <string>

#include "al_stream.h"
#include "dm_callback.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_callback.h"
#include "ts_classes_shells.h"
#include "ts_object.h"
#include "ts_quark.h"

namespace {

// Builds, changes and reads objects made of several toolkit widgets, driven by the widget table in
// the class's extension record. Create makes the entry, fills one argument list per internal
// widget from fixed arguments, request attributes and defaults, makes the widgets in table order
// and then binds them to the entry; change and get fill the same lists and pass them to setValues
// or getValues. The lists, release slots and current index belong to the class, not the object, so
// a request must end with DmFreeArgListsInternWidgets before the next begins. A create that fails
// after making its entry undoes it.
constexpr const char* kSource = "ui/lib/dm_1/dm_compound";

int process_id(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// The observer the shared procedures report their toolkit calls to.
void observe(const std::string& operation, const TsArg* args, int count) {
  DmToolkitCallObserver o = DmSetToolkitCallObserver(nullptr);
  DmSetToolkitCallObserver(o);
  if (o) o(operation.c_str(), args, count);
}

TsObjectRef* field_ref(DmObjectEntry* e, int field) {
  if (!e || field == DM_FIELD_NONE) return nullptr;
  return reinterpret_cast<TsObjectRef*>(reinterpret_cast<char*>(e) + field);
}

DmExtensionRec* extension_of(const DmObjectClassRec* row) {
  return row && row->extension && row->extension->widgets ? row->extension : nullptr;
}

const unsigned char* bitmap_of(const DmInternWidget& w, int mode) {
  switch (mode) {
    case DM_MODE_CREATE:
      return w.create_bitmap;
    case DM_MODE_CHANGE:
      return w.change_bitmap;
    // Both get passes, collect and answer, come here, so they select the same attributes in the
    // same order.
    default:
      return w.get_bitmap;
  }
}

const unsigned char* class_bitmap(const DmObjectClassRec* c, int mode) {
  switch (mode) {
    case DM_MODE_CREATE:
      return c->create_bitmap;
    case DM_MODE_CHANGE:
      return c->change_bitmap;
    default:
      return c->get_bitmap;
  }
}

DmResourceHandler handler_of(const DmResourceRow* row, int mode) {
  if (!row) return nullptr;
  switch (mode) {
    case DM_MODE_CREATE:
      return row->create;
    case DM_MODE_CHANGE:
      return row->change;
    default:
      return row->get;
  }
}

// Undoes a compound create that cannot finish. No destroy callback is on
// the widgets yet, so nothing else would free the entry and its reference:
// the widgets made so far go (children with their parents), every slot is
// emptied, and the reference and the entry are freed here.
void discard(DmProcessEntry* p, DmObjectEntry* e, DmObjectRef* ref, const DmExtensionRec* x) {
  if (x) {
    // Last made first: a widget serves as parent only if its slot was filled earlier, so children
    // are destroyed ahead of their parent.
    for (int k = x->widget_count - 1; k >= 0; --k) {
      TsObjectRef* slot = field_ref(e, x->widgets[k].widget_field);
      if (!slot) continue;
      if (TsObjectRec* w = slot->get()) w->destroy();
    }
    for (int k = 0; k < x->widget_count; ++k)
      if (TsObjectRef* slot = field_ref(e, x->widgets[k].widget_field)) slot->reset();
  }
  if (ref) {
    DmDestroyObjectRef(p, ref);  // without widgets: removed and freed now
  } else if (e) {
    DmDestroyObject(e);
  }
}

}  // namespace

TsObjectRec* DmInternWidgetAt(DmObjectEntry* entry, int field) {
  TsObjectRef* slot = field_ref(entry, field);
  return slot ? slot->get() : nullptr;
}

int DmInitArgListsInternWidgets(DmProcessEntry* p, DmObjectEntry* e, const DmObjectClassRec* row) {
  DmExtensionRec* x = extension_of(row);
  if (!x) {
    DmReportMessage(kSource, __LINE__, "DmInitArgListsInternWidgets", 3, DM_INTERR);
    return 0;
  }
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    // The initialise functions learn from current which internal widget they fill;
    // DmSliderLabelArgs picks its label's mirror by it.
    x->current = k;
    w.arg_count = 0;
    if (w.initialise && w.args) w.initialise(p, e, row, &w.arg_count, w.args);
  }
  return 1;
}

// Arguments are appended at the present arg_count, so a create adds them behind the fixed ones,
// while change and the collect pass depend on the 0 left by the last DmFreeArgListsInternWidgets.
void DmProcessArgListsInternWidgets(int mode, DmProcessEntry* p, DmObjectEntry* e) {
  const DmObjectClassRec* c = DmClassOf(e->type);
  DmExtensionRec* x = extension_of(c);
  if (!x) return;
  const unsigned char* whole = class_bitmap(c, mode);
  const int n = DsNumberOfRequestAttributes();
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    const unsigned char* bitmap = bitmap_of(w, mode);
    if (!bitmap || !w.args) continue;
    x->current = k;
    int used = 0;  // release slots handed out, in the same order in both get passes
    auto room = [&] {
      // A handler may append up to DM_HANDLER_ARGS arguments, so that many places must be free
      // beforehand. If it were 4 and max_args 20, a handler could still start at arg_count 16 but
      // not at 17. Slots are bounded by max_args as well, the length DmFreeReleaseSlots is given
      // for their array.
      if (w.arg_count + DM_HANDLER_ARGS <= w.max_args && used < w.max_args) return true;
      DmReportMessage(kSource, __LINE__, "DmProcessArgListsInternWidgets", 3, DM_INTERR);
      return false;
    };
    for (int i = 0; i < n; ++i) {
      const int id = DsRequestAttributeId(i);
      // The parent and the window name are read directly by the create steps, so they are not
      // matched against the bitmaps or reported as wrong.
      if (mode == DM_MODE_CREATE && (id == DsNparent || id == DsNobjectType || id == DsNwindowName))
        continue;
      // A duplicate (reported by the reader) loses to its first row.
      if (id && DsFindRequestAttribute(id) != i) continue;
      if (id == DsNsetState && !w.widget_class) continue;
      const DmResourceRow* row = DmResourceRowOf(id);
      DmResourceHandler h = handler_of(row, mode);
      if (!DmBitmapHas(bitmap, id)) {
        // Another internal widget takes it, or none does (reported once,
        // by the first internal widget, on the first pass).
        if (!DmBitmapHas(whole, id) && k == 0 && mode != DM_MODE_ANSWER)
          DmReportMessage(kSource, __LINE__, "DmProcessArgListsInternWidgets", 3, DM_WRONGRESOURCE,
                          DsAttributeName(id), static_cast<long>(e->id), DsObjectTypeName(e->type),
                          static_cast<long>(process_id(p)));
        continue;
      }
      if (!h) continue;
      // Without room the rest of the request is dropped for this internal widget only; the next
      // one still gets its turn.
      if (!room()) break;
      DmReleaseSlot* slot = &w.release_slots[used++];
      // The answer pass must keep the slot's contents, since the collect pass put them there for
      // it.
      if (mode != DM_MODE_ANSWER) *slot = DmReleaseSlot{};
      h(mode, row, p, e, i, w.args, &w.arg_count, slot);
    }
    // Defaults belong to create alone: a change or get must not touch attributes the request did
    // not name.
    if (mode != DM_MODE_CREATE || !w.resources) continue;
    for (int r = 0; r < w.resource_count; ++r) {
      const int id = dm_access_attribute(w.resources[r]);
      const std::uint32_t bits = dm_access_bits(w.resources[r]);
      // An attribute present in the request rules out its default, even when it has no create
      // handler.
      if (!(bits & DM_ACC_D) || DsFindRequestAttribute(id) >= 0) continue;
      const DmResourceRow* row = DmResourceRowOf(id);
      if (!row || !row->defaults) continue;
      if (!room()) break;
      DmReleaseSlot* slot = &w.release_slots[used++];
      *slot = DmReleaseSlot{};
      row->defaults(DM_MODE_DEFAULT, row, p, e, -1, w.args, &w.arg_count, slot);
    }
  }
}

int DmCreateInternWidgets(DmProcessEntry* p, DmObjectEntry* e, const DmObjectClassRec* row) {
  DmExtensionRec* x = extension_of(row);
  DmWindowEntry* we = DmWindow(e);
  if (!x || !we) {
    DmReportMessage(kSource, __LINE__, "DmCreateInternWidgets", 3, DM_INTERR);
    return 0;
  }
  std::intptr_t name_value = 0;
  const char* base = DsGetAttribute(DsNwindowName, &name_value) &&
                             DsDataTypeOfAttribute(DsNwindowName) == DS_STRING && name_value
                         ? reinterpret_cast<const char*>(name_value)
                         : DsObjectTypeName(row->type);
  DmWindowEntry* owner = DmWindow(we->owner);
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    TsObjectRef* slot = field_ref(e, w.widget_field);
    if (!w.widget_class || !slot) continue;
    x->current = k;
    // A parent among the internal widgets is found only if its slot is filled already, so the
    // table must list parents before children.
    TsObjectRec* parent = w.parent_field == DM_FIELD_NONE ? (owner ? owner->widget.get() : nullptr)
                                                          : DmInternWidgetAt(e, w.parent_field);
    // At most 255 characters of the window name: the toolkit's names are
    // short, and the name comes from the shell.
    char name[300];
    // With the window name "main" the widgets become main-0, main-1 and so on. 255 characters, the
    // hyphen, up to 11 for the int and the terminator make 268, within the buffer's 300.
    std::snprintf(name, sizeof name, "%.255s-%d", base ? base : "", k);
    // A shell needs one free place for the "input" argument below: with max_args 10 it may arrive
    // with 9 arguments, other widgets with 10.
    if (w.arg_count > w.max_args || ((w.flags & DM_CLASS_SHELL) && w.arg_count >= w.max_args)) {
      DmReportMessage(kSource, __LINE__, "DmCreateInternWidgets", 3, DM_INTERR);
      return 0;
    }
    const auto n = static_cast<Cardinal>(w.arg_count);
    TsObjectRec* made = nullptr;
    if (w.flags & DM_CLASS_SHELL) {
      w.args[w.arg_count++] = TsArg{"input", 1};
      observe(std::string("createShell ") + name, w.args, w.arg_count);
      made = tsCreateShell(name, w.widget_class, &tsShellClassRec, w.args, n + 1);
    } else if (!parent || !parent->isComposite()) {
      DmReportMessage(kSource, __LINE__, "DmCreateInternWidgets", 4, DM_WRONGPARENT,
                      we->owner ? we->owner->id : 0, process_id(p));
      return 0;
    } else {
      const bool managed = !(w.flags & DM_CLASS_CREATE);
      observe(std::string(managed ? "createManaged " : "create ") + name, w.args, w.arg_count);
      made = tsCreateObject(name, w.widget_class, parent, w.args, n);
      if (made && managed) made->manageChild();
    }
    if (!made) {
      // Widgets made in earlier rounds stay in their slots on this and the other failing returns;
      // the caller has to destroy them, as DmCreateCompoundWidgetProc does through discard.
      DmReportMessage(kSource, __LINE__, "DmCreateInternWidgets", 3, DM_INTERR);
      return 0;
    }
    if (w.callback_name && w.callback)
      made->addCallback(tsQuark(w.callback_name), new TsFunctionCallback(made, w.callback, e));
    // The slot is filled before post_create because DmSliderPostCreate compares the widget with
    // the entry's, and later rounds look up their parent in it.
    slot->reset(made);
    if (w.post_create) w.post_create(p, e, made);
  }
  return 1;
}

namespace {

// One toolkit call per internal widget that received arguments.
void values_call(DmObjectEntry* e, bool set) {
  DmExtensionRec* x = extension_of(DmClassOf(e->type));
  if (!x) return;
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    TsObjectRec* widget = DmInternWidgetAt(e, w.widget_field);
    if (!widget || w.arg_count <= 0) continue;
    observe((set ? "setValues " : "getValues ") + std::to_string(k), w.args, w.arg_count);
    if (set)
      widget->setValues(w.args, static_cast<Cardinal>(w.arg_count));
    else
      widget->getValues(w.args, static_cast<Cardinal>(w.arg_count));
  }
}

}  // namespace

void DmSetValuesArgListInternWidgets(DmObjectEntry* e) { values_call(e, true); }

void DmGetValuesArgListInternWidgets(DmObjectEntry* e) { values_call(e, false); }

void DmFreeArgListsInternWidgets(const DmObjectClassRec* row) {
  DmExtensionRec* x = extension_of(row);
  if (!x) return;
  for (int k = 0; k < x->widget_count; ++k) {
    DmInternWidget& w = x->widgets[k];
    // A count beyond max_args means the list outgrew its array; it is reported here because the
    // reset below erases the count.
    if (w.arg_count > w.max_args) {
      char text[64];
      std::snprintf(text, sizeof text, "num_args=%d,max_args=%d\n", w.arg_count, w.max_args);
      DmReportMessage(kSource, __LINE__, "DmFreeArgListsInternWidgets", 3, DM_INTERR, text);
    }
    if (w.release_slots) DmFreeReleaseSlots(w.release_slots, w.max_args);
    // The whole capacity is cleared rather than arg_count entries, because the get procedure sets
    // arg_count back to 0 between its passes while arguments remain in the array.
    for (int i = 0; w.args && i < w.max_args; ++i) w.args[i] = TsArg{};
    w.arg_count = 0;
  }
  x->current = 0;
}

int DmCreateCompoundWidgetProc(DmProcessEntry* p, std::int32_t object,
                               const DmObjectClassRec* row) {
  DmExtensionRec* x = extension_of(row);
  if (!x) {
    DmReportMessage(kSource, __LINE__, "DmCreateCompoundWidgetProc", 3, DM_INTERR);
    return 0;
  }
  DmObjectEntry* owner = nullptr;
  // A main window has no parent object, so its owner stays null; the other compound classes need a
  // parent with a live widget.
  if (row->type != DsCmwindow) {
    std::intptr_t parent = 0;
    if (!DsGetAttribute(DsNparent, &parent)) {
      DmReportMessage(kSource, __LINE__, "DmCreateCompoundWidgetProc", 4, DM_NOPARENT, object,
                      process_id(p));
      return 0;
    }
    owner = DmFindObject(p, static_cast<std::int32_t>(parent));
    DmWindowEntry* ow = DmWindow(owner);
    if (!ow || !ow->widget.get()) {
      DmReportMessage(kSource, __LINE__, "DmCreateCompoundWidgetProc", 4, DM_NOOBJ,
                      static_cast<int>(parent), process_id(p));
      return 0;
    }
  }
  DmObjectEntry* e = DmCreateObject(object, row->type, owner);
  DmObjectRef* ref = e ? DmAddObjectRef(p, e) : nullptr;
  if (!e || !ref) {
    DmReportMessage(kSource, __LINE__, "DmCreateCompoundWidgetProc", 3, DM_INTERR);
    if (e) DmDestroyObject(e);
    return 0;
  }
  if (row->add_args) row->add_args(p, e, nullptr, nullptr, 0);
  if (!DmInitArgListsInternWidgets(p, e, row)) {
    DmFreeArgListsInternWidgets(row);
    discard(p, e, ref, x);
    return 0;
  }
  // This must follow DmInitArgListsInternWidgets, which sets arg_count to 0 and would make the
  // list forget the request's arguments if it ran second.
  DmProcessArgListsInternWidgets(DM_MODE_CREATE, p, e);
  if (!DmCreateInternWidgets(p, e, row)) {
    DmFreeArgListsInternWidgets(row);
    discard(p, e, ref, x);
    return 0;
  }
  auto* w = static_cast<DmWindowEntry*>(e);
  TsObjectRec* widget = w->widget.get();
  TsObjectRec* root = w->root_widget.get();
  // The slots hold the widgets already; binding adds the destroy callback.
  w->widget.reset();
  w->root_widget.reset();
  if (!DmUpdateObjectEntry(ref, widget, root)) {
    // discard finds widgets through the slots, so both are put back first; otherwise these widgets
    // would outlive the failed create.
    w->widget.reset(widget);
    w->root_widget.reset(root);
    DmFreeArgListsInternWidgets(row);
    discard(p, e, ref, x);
    return 0;
  }
  if (row->post_create) row->post_create(p, e, row);
  if (const int index = DsFindRequestAttribute(DsNsetState); index >= 0) {
    const DmResourceRow* state = DmResourceRowOf(DsNsetState);
    // The initial state is applied once the widgets are bound. These local arguments are not
    // passed to setValues, so the change handler must itself do what the state needs.
    TsArg args[DM_HANDLER_ARGS]{};
    int count = 0;
    DmReleaseSlot slot{};
    if (state && state->change)
      state->change(DM_MODE_CHANGE, state, p, e, index, args, &count, &slot);
    DmFreeReleaseSlots(&slot, 1);
  }
  DmFreeArgListsInternWidgets(row);
  if (root && row->callback_name && row->callback)
    root->addCallback(tsQuark(row->callback_name), new TsFunctionCallback(root, row->callback, e));
  DmAddObjectCallbacks(e, nullptr);
  return 1;
}

int DmChangeCompoundWidgetProc(DmProcessEntry* p, DmObjectEntry* e) {
  const DmObjectClassRec* row = DmClassOf(e->type);
  DmProcessArgListsInternWidgets(DM_MODE_CHANGE, p, e);
  DmSetValuesArgListInternWidgets(e);
  // The lists are freed only after setValues, since arguments can point to values the release
  // slots own.
  DmFreeArgListsInternWidgets(row);
  return 1;
}

int DmGetCompoundWidgetProc(DmProcessEntry* p, DmObjectEntry* e) {
  const DmObjectClassRec* row = DmClassOf(e->type);
  // Collect lays out arguments for the toolkit to fill, getValues fills them, and the answer pass
  // turns the results into reply attributes. With two attributes taken by one widget, both passes
  // use its slots 0 and 1.
  DmProcessArgListsInternWidgets(DM_MODE_COLLECT, p, e);
  DmGetValuesArgListInternWidgets(e);
  DsBeginReply(25, process_id(p), e->id);
  // The answer pass reads the collected slots again: the argument lists are
  // walked afresh, in the same order.
  if (DmExtensionRec* x = extension_of(row))
    for (int k = 0; k < x->widget_count; ++k) x->widgets[k].arg_count = 0;
  DmProcessArgListsInternWidgets(DM_MODE_ANSWER, p, e);
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  DmFreeArgListsInternWidgets(row);
  return 1;
}

namespace {

// Appends to the argument list of the slider's internal widget being
// initialised, within its capacity.
void append_fixed(const DmObjectClassRec* row, int* count, TsArg* args, const TsArg& arg) {
  const DmExtensionRec* x = extension_of(row);
  // A full list drops the argument after a report instead of writing past the array. current must
  // name the widget that ARGS belongs to, as it does while DmInitArgListsInternWidgets runs.
  if (!x || *count >= x->widgets[x->current].max_args) {
    DmReportMessage(kSource, __LINE__, "DmSliderArgs", 3, DM_INTERR);
    return;
  }
  args[(*count)++] = arg;
}

// The slider's internal widgets by index: 0 the slider, 1 the minimum
// label, 2 the current-value label, 3 the track bar, 4 the maximum label.
constexpr int kSliderTrackBar = 3;
const char* label_mirror(int index) {
  switch (index) {
    case 1:
      return "min";
    case 4:
      return "max";
    default:
      return "cur_hor_sli";
  }
}

}  // namespace

void DmSliderLabelArgs(DmProcessEntry*, DmObjectEntry*, const DmObjectClassRec* row, int* count,
                       TsArg* args) {
  const DmExtensionRec* x = extension_of(row);
  if (!x) return;
  const char* mirror = label_mirror(x->current);
  for (const TsArg& a : {TsArg{"mirror", reinterpret_cast<std::intptr_t>(mirror)},
                         TsArg{"width", 0}, TsArg{"height", 0}, TsArg{"space", 0}})
    append_fixed(row, count, args, a);
}

void DmSliderTrackbarArgs(DmProcessEntry*, DmObjectEntry*, const DmObjectClassRec* row, int* count,
                          TsArg* args) {
  for (const TsArg& a :
       {TsArg{"width", 0}, TsArg{"height", 0}, TsArg{"size", 0}, TsArg{"length", 0}})
    append_fixed(row, count, args, a);
}

void DmSliderPostCreate(DmProcessEntry*, DmObjectEntry* e, TsObjectRec* widget) {
  DmWindowEntry* w = DmWindow(e);
  // The track bar is already the entry's widget when this runs and is skipped; otherwise it would
  // get the standard callbacks twice, here and at the end of the create.
  if (!w || !widget || widget == w->widget.get()) return;
  DmAddObjectCallbacks(e, widget);
}

void DmInstallCompoundProcs() {
  for (std::int32_t t : {DsCmwindow, DsCslider}) {
    DmObjectClassRec& r = DmObjectClassTable[t];
    r.create = DmCreateCompoundWidgetProc;
    r.change = DmChangeCompoundWidgetProc;
    r.get = DmGetCompoundWidgetProc;
    if (!r.destroy) r.destroy = DmDestroyWidgetProc;
  }
  // The functions below are tied to fixed indices, so they are set only when the table has exactly
  // five entries; entry 0, the slider itself, is left as it stands.
  if (DmExtensionRec* x = DmObjectClassTable[DsCslider].extension;
      x && x->widgets && x->widget_count == 5) {
    for (int k = 1; k < 5; ++k) {
      x->widgets[k].initialise = k == kSliderTrackBar ? DmSliderTrackbarArgs : DmSliderLabelArgs;
      x->widgets[k].post_create = DmSliderPostCreate;
    }
  }
  // Runs last, so what it puts into the main window's row replaces the compound procedures set
  // above.
  DmInstallMainWindowProcs();
}
