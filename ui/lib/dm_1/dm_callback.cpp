// Widget callbacks to protocol events.
#include "dm_callback.h"

#include "dm_accel.h"
#include "dm_class.h"
#include "dm_cwobj.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "qv_attributes.h"
#include "ts_classes_boxes.h"
#include "ts_classes_buttons.h"
#include "ts_classes_lists.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_event.h"
#include "ts_object.h"
#include "ts_quark.h"
#include "ts_widget.h"
#include "ts_widgets.h"

namespace {

// Turns what the toolkit's widgets report into protocol events for the processes that own the
// objects. A callback gets its object entry back from the client data, usually tests the entry's
// event mask, fills an event from the call data and passes it to DmSendEvent, which drops it while
// events are not running or no process is known. Events that carry a list of attributes are
// opened, filled and sent through the DsBeginExtEvent calls instead. DmInstallClassCallbacks puts
// the main callback of a class into the class table, and DmAddObjectCallbacks hangs the help,
// focus, key and other extra ones on a widget.
constexpr const char* kSource = "ui/lib/dm_1/dm_callback";

// Off at start: events raised before DmSetEventsRunning(true) are dropped here, not kept for
// later. The extended senders test it themselves, since they do not pass through DmSendEvent.
bool g_running = false;

// The entry a callback serves, or null while its widget is being
// destroyed: the entry dies with the destroy callbacks, before the
// widget's own parts go, and a native message on the way may still run the
// widget's callbacks.
DmObjectEntry* entry_of(TsObjectRec* widget, TsPointer client) {
  // A null widget skips this test, and the client data is then taken as it is.
  if (widget && widget->beingDestroyed) return nullptr;
  return static_cast<DmObjectEntry*>(client);
}

// The type test is what makes the downcast valid; an entry whose main window is of another class
// gives null, as does one without a window.
DmMainWindowEntry* main_window_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (!w || !w->main_window || w->main_window->type != DsCmwindow) return nullptr;
  return static_cast<DmMainWindowEntry*>(w->main_window);
}

// An event of TYPE for ENTRY, to its target process.
DsEvent event_for(DmObjectEntry* e, int type) {
  // Fields a callback does not set go out as 0. The process may be 0 as well, which DmSendEvent
  // takes as "no target"; some callbacks put another process in before they send. ENTRY must not
  // be null.
  DsEvent ev{};
  ev.type = type;
  ev.process = DmEventProcess(e);
  ev.object = e->id;
  return ev;
}

// A call-data value passed as a pointer-wide integer.
std::int32_t value_of(TsPointer call) {
  // The value itself sits in the pointer, so nothing is dereferenced. Only the low 32 bits are
  // kept, and the sign survives: -1 widened to a pointer comes back as -1.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(call));
}

// The return value of a button: the class word the add-arguments keep.
std::int32_t return_value_of(DmObjectEntry* e) {
  // The same word has a second use: for message boxes, applications and OLE objects the callbacks
  // below read it as the process to send to.
  DmWindowEntry* w = DmWindow(e);
  return w ? static_cast<std::int32_t>(w->process_word) : 0;
}

}  // namespace

void DmSetEventsRunning(bool on) { g_running = on; }
bool DmEventsRunning() { return g_running; }

// A pseudo window wins over the main window: its own process word is the target, and the main
// window's process group counts only for objects without one. 0 means nobody can be told, and the
// senders then stay silent.
std::int32_t DmEventProcess(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (!w) return 0;
  if (w->pseudo_window) return static_cast<std::int32_t>(w->pseudo_window->process_word);
  if (w->main_window && w->main_window->type == DsCmwindow)
    return static_cast<DmMainWindowEntry*>(w->main_window)->process_group;
  return 0;
}

// A null entry wants nothing, so a caller may test the entry and the mask in one call.
bool DmEventWanted(DmObjectEntry* e, int type) {
  return e && (e->event_mask & DsEventMaskOfType(type)) != 0;
}

// 0 covers every dropped event: not running, no event, or no process. Otherwise the result is that
// of DsSendEvent. The callbacks ignore it, while DmSendKeyEvent hands it on.
int DmSendEvent(const DsEvent* ev, int send_now) {
  if (!g_running || !ev || ev->process == 0) return 0;
  return DsSendEvent(ev, send_now);
}

int DmChangeFocusCallback(TsObjectRec* widget, TsPointer client, TsPointer key) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e) return 0;
  if (!DmEventWanted(e, DsNchangeFocus)) {
    // With nobody to ask, the widget takes the focus at once. When the event is wanted the focus
    // is not moved here; the process is only told of the key.
    if (widget) widget->setKeyboardFocus(true);
    return 0;
  }
  DsEvent ev = event_for(e, DsNchangeFocus);
  ev.key = value_of(key);
  DmSendEvent(&ev, 1);
  return 0;
}

int DmSetFocusCallback(TsObjectRec* widget, TsPointer client, TsPointer send_now) {
  DmObjectEntry* e = entry_of(widget, client);
  DmWindowEntry* w = DmWindow(e);
  if (!w) return 0;
  // Recorded before the mask test, so the main window knows its focus object even when that object
  // does not want the event.
  if (w->main_window && w->main_window->type == DsCmwindow)
    static_cast<DmMainWindowEntry*>(w->main_window)->focus_object = e;
  if (!DmEventWanted(e, DsNsetFocus)) return 0;
  DsEvent ev = event_for(e, DsNsetFocus);
  // Only the low byte is the flag: 0x101 counts as 1, 0x100 as 0.
  DmSendEvent(&ev, value_of(send_now) & 0xFF);
  return 0;
}

int DmHelpCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* help = static_cast<const TsHelpCallData*>(call);
  if (!e || !help || !DmEventWanted(e, DsNhelpEvent)) return 0;
  DsEvent ev = event_for(e, DsNhelpEvent);
  ev.returnVal = help->returnValue;
  // -1 means the help data brought no value of its own. These three button types then send the
  // button's return value; for other types the -1 goes out unchanged.
  if (ev.returnVal == -1 &&
      (e->type == DsCpushButton || e->type == DsCcheckBox || e->type == DsCdrawnButton))
    ev.returnVal = return_value_of(e);
  // A message box answers to the process in its class word, not to the one its main window would
  // give, as in DmMessageBoxCallback.
  if (e->type == DsCmessageBox) ev.process = return_value_of(e);
  ev.row = help->row;
  ev.column = help->column;
  ev.reason = help->reason;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmResizeCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* size = static_cast<const TsResizeCallData*>(call);
  // Main windows only: the cast below rests on this type test.
  if (!e || e->type != DsCmwindow || !size || !DmEventWanted(e, DsNresizeWindow)) return 0;
  auto* m = static_cast<DmMainWindowEntry*>(e);
  // A resize that arrives while the entry is marked as changing is not reported.
  if (m->changing) return 0;
  DsEvent ev{};
  ev.type = DsNresizeWindow;
  // The main window's own process, where event_for would have chosen the process group; this is
  // why the event is built by hand.
  ev.process = m->process;
  ev.object = m->id;
  ev.width = size->width;
  ev.height = size->height;
  // Without a managed base widget there is no font to measure by, and columns and rows stay 0
  // while width and height are still sent.
  TsObjectRec* base = m->base_widget.get();
  if (base && base->isManaged()) {
    // A font size the toolkit does not deliver (or delivers as 0) counts
    // as 1: the division needs it.
    std::int16_t font_width = 1, font_height = 1;  // the toolkit's short values
    TsArg args[2] = {{"fontWidth", reinterpret_cast<std::intptr_t>(&font_width)},
                     {"fontHeight", reinterpret_cast<std::intptr_t>(&font_height)}};
    // The values are written through the addresses in the arguments, so the variables must have
    // exactly the width the toolkit stores.
    base->getValues(args, 2);
    if (font_width <= 0) font_width = 1;
    if (font_height <= 0) font_height = 1;
    // Only whole cells count: a width of 645 with a font width of 8 gives 80 columns, and the 5
    // left over are dropped.
    ev.columns = static_cast<std::int32_t>(size->width / font_width);
    ev.rows = static_cast<std::int32_t>(size->height / font_height);
  }
  DmSendEvent(&ev, 1);
  return 0;
}

int DmPopupCallback(TsObjectRec* widget, TsPointer client, TsPointer index) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e || !DmEventWanted(e, DsNmenuSelect)) return 0;
  DsEvent ev = event_for(e, DsNmenuSelect);
  // The call data is the index itself, not a pointer to it, and it travels in the button field.
  ev.button = value_of(index);
  DmSendEvent(&ev, 1);
  return 0;
}

int DmActivateCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  // The button's state and the send-now flag.
  const auto* b = static_cast<const TsNotifyData*>(call);
  if (!e || !DmEventWanted(e, DsNbuttonSelect)) return 0;
  DsEvent ev = event_for(e, DsNbuttonSelect);
  ev.button = return_value_of(e);
  // Call data may be missing here: the state is then 0 and the event is not marked to be sent now.
  ev.state = b ? b->value : 0;
  ev.control = e->type;
  DmSendEvent(&ev, b && b->detail != 0);
  return 0;
}

int DmMessageBoxCallback(TsObjectRec* widget, TsPointer client, TsPointer chosen) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e || !DmEventWanted(e, DsNbuttonSelect)) return 0;
  DsEvent ev = event_for(e, DsNbuttonSelect);
  ev.process = return_value_of(e);  // the process the box was made for
  ev.button = value_of(chosen);
  ev.control = e->type;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmScrollbarCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* s = static_cast<const TsScrollCallData*>(call);
  // Action 11 ends here, whatever the mask says.
  if (!e || !s || s->action == 11) return 0;
  // The scroll bars of sliders and list boxes are theirs alone.
  if (widget && widget->parent &&
      (widget->parent->isSubclassOf(&tsSliderClassRec) ||
       widget->parent->isSubclassOf(&tsListBoxClassRec)))
    return 0;
  if (!DmEventWanted(e, DsNscrollbarSelect)) return 0;
  DsEvent ev = event_for(e, DsNscrollbarSelect);
  ev.action = s->action;
  ev.value = s->value;
  DmSendEvent(&ev, 1);
  return 0;
}

namespace {

// Common end of the tree and list callbacks. It tests the entry and the data for null, so both may
// pass on what they got without looking.
int send_selection(DmObjectEntry* e, int type, const TsListSelectionData* s, int send_now) {
  if (!e || !s || !DmEventWanted(e, type)) return 0;
  DsEvent ev = event_for(e, type);
  ev.item_id = s->itemId;
  ev.selCount = s->count;
  // The cast keeps the low 16 bits: a reason of -1 comes out of it as 65535.
  ev.reason = static_cast<std::uint16_t>(s->reason);
  DmSendEvent(&ev, send_now);
  return 0;
}

}  // namespace

int DmTreeCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  return send_selection(entry_of(widget, client), DsNtreeSelect,
                        static_cast<const TsListSelectionData*>(call), 1);
}

int DmSelectionCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  // The last of a flush's changed fields asks for the flush.
  const auto* s = static_cast<const TsListSelectionData*>(call);
  // The null test is needed here although send_selection has one, because the flag is worked out
  // before that call is made.
  return send_selection(entry_of(widget, client), DsNlistBoxSelect, s, s && s->last != 0);
}

int DmApplicationCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* t = static_cast<const TsTerminationCallData*>(call);
  if (!e || !t || !DmEventWanted(e, DsNtermination)) return 0;
  DsEvent ev = event_for(e, DsNtermination);
  // The target is the process kept in the entry's class word, not the process group of the main
  // window.
  ev.process = return_value_of(e);
  ev.reason = t->reason;
  ev.exitcode = t->exitCode;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmGridCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* g = static_cast<const TsGridCallData*>(call);
  // This form has a fixed layout, so every field is copied, including those at -1.
  // DmSendExtGridEvent sends the same call data as attributes and leaves the -1 fields out.
  if (!e || !g || !DmEventWanted(e, DsNgridEvent)) return 0;
  DsEvent ev = event_for(e, DsNgridEvent);
  ev.row = g->row;
  ev.column = g->column;
  ev.width = g->columnWidth;
  ev.height = g->rowHeight;
  ev.left = g->left;
  ev.top = g->top;
  ev.right = g->right;
  ev.bottom = g->bottom;
  ev.selMark = static_cast<std::uint16_t>(g->selectionMark);
  ev.reason = static_cast<std::uint16_t>(g->reason);
  DmSendEvent(&ev, g->sendNow);
  return 0;
}

int DmSendExtGridEvent(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* g = static_cast<const TsGridCallData*>(call);
  if (!e || !g || !DmEventWanted(e, DsNgridEvent)) return 0;
  const std::int32_t process = DmEventProcess(e);
  // DmSendEvent is not on this path, so its two tests are repeated before an event is opened.
  if (!g_running || process == 0) return 0;
  // Looked up before DsBeginExtEvent: once the event is begun, the code runs through to the send
  // with no return in between.
  if (!DmFindProcess(process)) {
    DmReportMessage(kSource, __LINE__, "DmSendExtGridEvent", 4, DM_NOPROC, process);
    return 0;
  }
  DsBeginExtEvent(DsNgridEvent, process, e->id);
  // The arrays are read when the event is written: they live to the send.
  const std::int32_t width[1] = {g->columnWidth};
  const std::int32_t height[1] = {g->rowHeight};
  // The order is top, left, bottom, right, unlike the fields of the plain event: rows 2 to 5 and
  // columns 1 to 3 go out as 2, 1, 5, 3.
  const std::int32_t range[4] = {g->top, g->left, g->bottom, g->right};
  // -1 marks a field the grid did not fill, and its attribute is left out. A value of 0 is a real
  // one and is sent.
  if (g->reason != -1) DsSetAttribute(DsNreason, g->reason);
  if (g->row != -1) DsSetAttribute(DsNrow, g->row);
  if (g->column != -1) DsSetAttribute(DsNcolumn, g->column);
  if (g->columnWidth != -1) DsSetAttribute(DsNcolWidth, reinterpret_cast<std::intptr_t>(width), 1);
  if (g->rowHeight != -1) DsSetAttribute(DsNrowHeight, reinterpret_cast<std::intptr_t>(height), 1);
  // The left column speaks for the whole range: at -1 none of the four numbers is sent, otherwise
  // all four are.
  if (g->left != -1) DsSetAttribute(DsNrange, reinterpret_cast<std::intptr_t>(range), 4);
  if (g->selectionMark != -1) DsSetAttribute(DsNselected, g->selectionMark);
  if (g->text) DsSetAttribute(DsNstring, reinterpret_cast<std::intptr_t>(g->text));
  DsSendExtEvent(g->sendNow);
  return 0;
}

int DmTabFrameCallback(TsObjectRec* widget, TsPointer client, TsPointer page) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e || !DmEventWanted(e, DsNtabSelect)) return 0;
  DsEvent ev = event_for(e, DsNtabSelect);
  ev.button = value_of(page);
  DmSendEvent(&ev, 1);
  return 0;
}

int DmToolBarCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  // The command's value and the button's state.
  const auto* b = static_cast<const TsNotifyData*>(call);
  if (!e || !b || !DmEventWanted(e, DsNbuttonSelect)) return 0;
  DsEvent ev = event_for(e, DsNbuttonSelect);
  // The two fields of the call data change roles against DmActivateCallback: there the value is
  // the state, the detail is the send-now flag and the button number comes from the entry.
  ev.button = b->value;
  ev.state = static_cast<std::int32_t>(b->detail);
  ev.control = e->type;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmMenuCallback(TsObjectRec* widget, TsPointer client, TsPointer index) {
  return DmPopupCallback(widget, client, index);  // the same menu-select event
}

int DmFieldCallback(TsObjectRec* widget, TsPointer client, TsPointer send_now) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e || !DmEventWanted(e, DsNfieldSelect)) return 0;
  DsEvent ev = event_for(e, DsNfieldSelect);
  DmSendEvent(&ev, value_of(send_now) & 0xFF);
  return 0;
}

namespace {

// The process is a parameter because the two callers choose it differently: DmOleCallback takes
// the entry's class word, DmSendOleEvent the usual event process. The mask is not tested here.
void send_ole(DmObjectEntry* e, std::int32_t process, const TsOleCallData* ole) {
  DsEvent ev = event_for(e, DsNoleEvent);
  ev.process = process;
  ev.event = ole->event;
  ev.size = ole->size;
  ev.status = ole->status;
  ev.subobj = ole->subObject;
  DmSendEvent(&ev, 1);
}

}  // namespace

int DmOleCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* ole = static_cast<const TsOleCallData*>(call);
  // Sent without asking the event mask, unlike DmSendOleEvent.
  if (e && ole) send_ole(e, return_value_of(e), ole);
  return 0;
}

// 1 says the event was wanted and handed to DmSendEvent, not that it left: that call may still
// drop it.
int DmSendOleEvent(DmObjectEntry* e, const TsOleCallData* ole) {
  if (!e || !ole || !DmEventWanted(e, DsNoleEvent)) return 0;
  send_ole(e, DmEventProcess(e), ole);
  return 1;
}

// Sends no event. It answers the grid by writing the widget of the asked object into the request;
// the entry in the client data plays no part.
int DmGetObjectCallback(TsObjectRec*, TsPointer, TsPointer call) {
  auto* request = static_cast<TsGetObjectCallData*>(call);
  if (!request) return 0;
  auto* process = static_cast<DmProcessEntry*>(request->process);
  DmWindowEntry* w = process ? DmWindow(DmFindObject(process, request->object)) : nullptr;
  // Written in each case, so an unknown process or object gives null and not a value left from
  // before.
  request->result = w ? w->widget.get() : nullptr;
  return 0;
}

// ---- Extended events ----

int DmSendExtEvent(std::int32_t process, DmObjectEntry* e, int type, const int* ids, int count,
                   int send_now) {
  if (!e || !DmEventWanted(e, type) || !g_running) return 0;
  // The outgoing table holds 32 attributes; a handler appends at most
  // DM_HANDLER_ARGS arguments for one.
  constexpr int kMax = 32;
  // These limits keep the loops within the two arrays below. A count of 0 is allowed, even with
  // null IDS, and gives an event without attributes.
  if (count < 0 || count > kMax || (count > 0 && !ids)) {
    DmReportMessage(kSource, __LINE__, "DmSendExtEvent", 3, DM_INTERR);
    return 0;
  }
  // A process given by the caller wins; 0 asks for the entry's usual target.
  const std::int32_t target = process ? process : DmEventProcess(e);
  if (target == 0) return 0;
  DmProcessEntry* p = DmFindProcess(target);
  if (!p) {
    DmReportMessage(kSource, __LINE__, "DmSendExtEvent", 4, DM_NOPROC, target);
    return 0;
  }
  // Sized for the worst case: 32 attributes with DM_HANDLER_ARGS arguments each.
  TsArg args[kMax * DM_HANDLER_ARGS]{};
  DmReleaseSlot slots[kMax]{};
  int made = 0;
  // First of two passes over the same ids. Each handler adds the arguments it needs, and made
  // counts them across handlers, so that one getValues call can serve them all. Ids without a row
  // or a get handler are skipped in both passes.
  for (int i = 0; i < count; ++i) {
    const DmResourceRow* row = DmResourceRowOf(ids[i]);
    if (row && row->get) row->get(DM_MODE_COLLECT, row, p, e, -1, args, &made, &slots[i]);
  }
  DmWindowEntry* w = DmWindow(e);
  // One query fills what all the handlers asked for. It must come between the passes, since the
  // second one turns these values into attributes.
  if (TsObjectRec* widget = w ? w->widget.get() : nullptr; widget && made > 0)
    widget->getValues(args, static_cast<Cardinal>(made));
  DsBeginExtEvent(type, target, e->id);
  // Second pass: each handler meets the same arguments and its own slot again and now gives its
  // attribute to the open event. The attributes therefore follow the order of IDS.
  for (int i = 0; i < count; ++i) {
    const DmResourceRow* row = DmResourceRowOf(ids[i]);
    if (row && row->get) row->get(DM_MODE_ANSWER, row, p, e, -1, args, &made, &slots[i]);
  }
  const int sent = DsSendExtEvent(send_now);
  // Only after the send: attributes given by address are read when the event is written, so what
  // the slots hold must last until then.
  DmFreeReleaseSlots(slots, count);
  return sent;
}

int DmFieldExtEventCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* f = static_cast<const TsFieldExtCallData*>(call);
  if (!e || !f) return 0;
  // The text goes as a string or, when it is marked too long, as field data. Just one of the two
  // is sent, so the single id serves as a list of one.
  const int id = f->tooLong ? DsNfieldData : DsNstring;
  DmSendExtEvent(0, e, DsNfieldSelect, &id, 1, f->last);
  return 0;
}

int DmOleAutomationCallback(TsObjectRec* widget, TsPointer client, TsPointer) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e) return 0;
  static constexpr int kIds[] = {DsNreason, DsNdllName, DsNfunctionCallVoid, DsNbinaryMode};
  // A class word of 0 is not an error: DmSendExtEvent then falls back on the entry's usual
  // process.
  DmSendExtEvent(return_value_of(e), e, DsNoleEvent, kIds, 4, 1);
  return 0;
}

int DmNavigatorCallback(TsObjectRec* widget, TsPointer client, TsPointer send_now) {
  DmObjectEntry* e = entry_of(widget, client);
  if (!e) return 0;
  // The ids are asked for and sent in this order.
  static constexpr int kIds[] = {DsNsession, DsNcompany, DsNquery};
  DmSendExtEvent(0, e, DsNnavigatorEvent, kIds, 3, value_of(send_now) & 0xFF);
  return 0;
}

// ---- Keys and mouse actions ----

int DmSendKeyEvent(DmObjectEntry* e, std::uint32_t key, std::uint32_t modifiers) {
  if (!DmWindow(e)) return 0;
  DmMainWindowEntry* m = main_window_of(e);
  // Accelerators come first and do not depend on the entry's event mask. A match replaces the key
  // press: the process gets the accelerator's event for the accelerator's object, and no
  // DsNkeyPress follows. An entry without a main window has no accelerators to search.
  if (const DmAccelerator* a = m ? DmFindAccelerator(m, static_cast<std::int32_t>(key)) : nullptr) {
    DsEvent ev{};
    ev.type = a->event_type;
    ev.process = DmEventProcess(e);
    ev.object = a->object;
    // The return value travels in the first field of the event's layout:
    // the button of a button select, the x of any other.
    if (a->event_type == DsNbuttonSelect)
      ev.button = a->return_value;
    else
      ev.x = a->return_value;
    return DmSendEvent(&ev, 1);
  }
  // Reached only when no accelerator took the key.
  if (!DmEventWanted(e, DsNkeyPress)) return 0;
  DsEvent ev = event_for(e, DsNkeyPress);
  ev.key = static_cast<std::int32_t>(key);
  ev.state = static_cast<std::int32_t>(modifiers);
  return DmSendEvent(&ev, 1);
}

int DmKeypressCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* event = static_cast<const TsEventRec*>(call);
  std::uint32_t key = 0, modifiers = 0;
  // An event that yields no key information sends nothing, not even to the accelerators.
  if (!e || !QvGetKeyEventInfo(event, &key, &modifiers)) return 0;
  // The shell knows keys by their server key codes: the toolkit's
  // classification stores one in a key event, a character event computes
  // its own; the virtual key counts only where neither gives one.
  if (const std::uint32_t code = event->serverKeyCode()) key = code;
  DmSendKeyEvent(e, key, modifiers);
  return 0;
}

int DmWindowCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(widget, client);
  const auto* d = static_cast<const TsCharPointerData*>(call);
  if (!e || !d || !d->event) return 0;
  int type = 0;
  // The kind picks the event type, and each type has its own place in the mask: an object may want
  // presses and not motion. This is why the mask is tested only after the switch.
  switch (d->event->kind) {
    case kTsButtonPressed:
      type = DsNbuttonPress;
      break;
    case kTsButtonReleased:
      type = DsNbuttonRelease;
      break;
    case kTsButtonDblClk:
      type = DsNbuttonDPress;
      break;
    case kTsMotion:
      type = DsNmotionNotify;
      break;
    default:
      return 0;
  }
  if (!DmEventWanted(e, type)) return 0;
  DsEvent ev = event_for(e, type);
  ev.x = d->x;
  ev.y = d->y;
  ev.root_x = d->rootX;
  ev.root_y = d->rootY;
  ev.state = static_cast<std::int32_t>(d->event->state());
  // Motion belongs to no button, so the field stays 0 there; which buttons or keys are held can
  // only come from the state.
  if (type != DsNmotionNotify) ev.button = static_cast<std::int32_t>(d->event->button());
  DmSendEvent(&ev, 1);
  return 0;
}

// Completes the class table. The type is used directly as the index, so each type listed must be a
// valid row number.
void DmInstallClassCallbacks() {
  struct Row {
    std::int32_t type;
    TsCallbackProc callback;
  };
  static const Row kRows[] = {
      {DsCpushButton, DmActivateCallback},
      {DsCdrawnButton, DmActivateCallback},
      {DsCbrowseButton, DmActivateCallback},
      {DsCcheckBox, DmActivateCallback},
      {DsCradioButton, DmActivateCallback},
      {DsCmessageBox, DmMessageBoxCallback},
      {DsCscrollbar, DmScrollbarCallback},
      {DsCslider, DmScrollbarCallback},
      {DsCtrackbar, DmScrollbarCallback},
      {DsCtree, DmTreeCallback},
      {DsClistBox, DmSelectionCallback},
      {DsCcomBox, DmSelectionCallback},
      {DsCdDComBox, DmSelectionCallback},
      {DsCdDListBox, DmSelectionCallback},
      {DsCapplication, DmApplicationCallback},
      {DsCgrid, DmGridCallback},
      {DsCtabFrame, DmTabFrameCallback},
      {DsCtoolBar, DmToolBarCallback},
      {DsCbarMenu, DmMenuCallback},
      {DsCfield, DmFieldCallback},
      {DsCdateTime, DmFieldCallback},
      {DsColeClassFactory, DmOleCallback},
      {DsColeServer, DmOleCallback},
      {DsColeAutomation, DmOleCallback},
      {DsCnavigator, DmNavigatorCallback},
      {DsCcwindow, DmCWindowCallback},
      {DsCgwindow, DmWindowCallback},
      {DsCgraph, DmWindowCallback},
  };
  for (const Row& r : kRows) {
    DmObjectClassRec& row = DmObjectClassTable[r.type];
    // A row that names no callback gets none, and a procedure already set is kept, so a second
    // call changes nothing.
    if (!row.callback && row.callback_name) row.callback = r.callback;
  }
}

// WIDGET null means the entry's own widget; a caller may name another one to have its callbacks
// report for the same entry.
void DmAddObjectCallbacks(DmObjectEntry* e, TsObjectRec* widget) {
  DmWindowEntry* w = DmWindow(e);
  if (!w) return;
  if (!widget) widget = w->widget.get();
  if (!widget) return;
  auto add = [&](const char* name, TsCallbackProc proc) {
    // The entry is the client data of every callback added here; entry_of gets it back from there
    // and turns it down once the widget is being destroyed.
    widget->addCallback(tsQuark(name), new TsFunctionCallback(widget, proc, e));
  };
  if (widget->isSubclassOf(&tsWidgetClassRec) || e->type == DsCbarMenu)
    add("helpEvent", DmHelpCallback);
  static const TsObjectClassRec* const kFocusClasses[] = {
      &tsPaneClassRec,     &tsTextClassRec,       &tsDateTimeClassRec,
      &tsListBoxClassRec,  &tsBaseWidgetClassRec, &tsShellClassRec,
      &tsTabFrameClassRec, &tsGridWidgetClassRec, &tsTreeClassRec};
  for (const TsObjectClassRec* c : kFocusClasses) {
    if (!widget->isSubclassOf(c)) continue;
    add("changeFocusCallback", DmChangeFocusCallback);
    add("setFocusCallback", DmSetFocusCallback);
    add("keypressEvent", DmKeypressCallback);
    // One match is enough: a widget that descends from two of the listed classes would otherwise
    // be given the three callbacks twice.
    break;
  }
  if (e->type == DsCmwindow) add("resizeCallback", DmResizeCallback);
  if (e->type == DsCfield || e->type == DsCdateTime)
    add("extEventCallback", DmFieldExtEventCallback);
  // The same callback name serves fields, OLE automation and grids, but with different call data,
  // so the procedure has to match the entry's type.
  if (e->type == DsColeAutomation) add("extEventCallback", DmOleAutomationCallback);
  if (e->type == DsCgrid) {
    add("extEventCallback", DmSendExtGridEvent);
    add("getObjectCallback", DmGetObjectCallback);
  }
  const DmObjectClassRec* row = DmClassOf(e->type);
  // DsCgwindow gets the popup callback whatever its class flags say; other types need the popup
  // flag in their row.
  if ((row && (row->flags & DM_CLASS_POPUP)) || e->type == DsCgwindow)
    add("popupCallback", DmPopupCallback);
}
