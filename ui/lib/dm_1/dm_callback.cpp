// Widget callbacks to protocol events.
#include "dm_callback.h"

#include "dm_class.h"
#include "dm_object.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_classes.h"
#include "ts_object.h"
#include "ts_quark.h"
#include "ts_widget.h"

namespace {

bool g_running = false;

DmObjectEntry* entry_of(TsPointer client) { return static_cast<DmObjectEntry*>(client); }

// An event of TYPE for ENTRY, to its target process.
DsEvent event_for(DmObjectEntry* e, int type) {
  DsEvent ev{};
  ev.type = type;
  ev.process = DmEventProcess(e);
  ev.object = e->id;
  return ev;
}

// A call-data value passed as a pointer-wide integer.
std::int32_t value_of(TsPointer call) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(call));
}

// The return value of a button: the class word the add-arguments keep.
std::int32_t return_value_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? static_cast<std::int32_t>(w->process_word) : 0;
}

}  // namespace

void DmSetEventsRunning(bool on) { g_running = on; }
bool DmEventsRunning() { return g_running; }

std::int32_t DmEventProcess(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (!w) return 0;
  if (w->pseudo_window) return static_cast<std::int32_t>(w->pseudo_window->process_word);
  if (w->main_window && w->main_window->type == DsCmwindow)
    return static_cast<DmMainWindowEntry*>(w->main_window)->process_group;
  return 0;
}

bool DmEventWanted(DmObjectEntry* e, int type) {
  return e && (e->event_mask & DsEventMaskOfType(type)) != 0;
}

int DmSendEvent(const DsEvent* ev, int send_now) {
  if (!g_running || !ev || ev->process == 0) return 0;
  return DsSendEvent(ev, send_now);
}

int DmChangeFocusCallback(TsObjectRec* widget, TsPointer client, TsPointer key) {
  DmObjectEntry* e = entry_of(client);
  if (!e) return 0;
  if (!DmEventWanted(e, DsNchangeFocus)) {
    if (widget) widget->setKeyboardFocus(true);
    return 0;
  }
  DsEvent ev = event_for(e, DsNchangeFocus);
  ev.key = value_of(key);
  DmSendEvent(&ev, 1);
  return 0;
}

int DmSetFocusCallback(TsObjectRec*, TsPointer client, TsPointer send_now) {
  DmObjectEntry* e = entry_of(client);
  DmWindowEntry* w = DmWindow(e);
  if (!w) return 0;
  if (w->main_window && w->main_window->type == DsCmwindow)
    static_cast<DmMainWindowEntry*>(w->main_window)->focus_object = e;
  if (!DmEventWanted(e, DsNsetFocus)) return 0;
  DsEvent ev = event_for(e, DsNsetFocus);
  DmSendEvent(&ev, value_of(send_now) & 0xFF);
  return 0;
}

int DmHelpCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* help = static_cast<const DmHelpCallData*>(call);
  if (!e || !help || !DmEventWanted(e, DsNhelpEvent)) return 0;
  DsEvent ev = event_for(e, DsNhelpEvent);
  ev.returnVal = help->return_value;
  if (ev.returnVal == -1 &&
      (e->type == DsCpushButton || e->type == DsCcheckBox || e->type == DsCdrawnButton))
    ev.returnVal = return_value_of(e);
  if (e->type == DsCmessageBox) ev.process = return_value_of(e);
  ev.row = help->row;
  ev.column = help->column;
  ev.reason = help->reason;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmResizeCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* size = static_cast<const DmResizeCallData*>(call);
  if (!e || e->type != DsCmwindow || !size || !DmEventWanted(e, DsNresizeWindow)) return 0;
  auto* m = static_cast<DmMainWindowEntry*>(e);
  if (m->changing) return 0;
  DsEvent ev{};
  ev.type = DsNresizeWindow;
  ev.process = m->process;
  ev.object = m->id;
  ev.width = size->width;
  ev.height = size->height;
  TsObjectRec* base = m->base_widget.get();
  if (base && base->isManaged()) {
    // A font size the toolkit does not deliver (or delivers as 0) counts
    // as 1: the division needs it.
    std::int16_t font_width = 1, font_height = 1;  // the toolkit's short values
    TsArg args[2] = {{"fontWidth", reinterpret_cast<std::intptr_t>(&font_width)},
                     {"fontHeight", reinterpret_cast<std::intptr_t>(&font_height)}};
    base->getValues(args, 2);
    if (font_width <= 0) font_width = 1;
    if (font_height <= 0) font_height = 1;
    ev.columns = static_cast<std::int32_t>(size->width / font_width);
    ev.rows = static_cast<std::int32_t>(size->height / font_height);
  }
  DmSendEvent(&ev, 1);
  return 0;
}

int DmPopupCallback(TsObjectRec*, TsPointer client, TsPointer index) {
  DmObjectEntry* e = entry_of(client);
  if (!e || !DmEventWanted(e, DsNmenuSelect)) return 0;
  DsEvent ev = event_for(e, DsNmenuSelect);
  ev.button = value_of(index);
  DmSendEvent(&ev, 1);
  return 0;
}

int DmActivateCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* b = static_cast<const DmButtonCallData*>(call);
  if (!e || !DmEventWanted(e, DsNbuttonSelect)) return 0;
  DsEvent ev = event_for(e, DsNbuttonSelect);
  ev.button = return_value_of(e);
  ev.state = b ? b->state : 0;
  ev.control = e->type;
  DmSendEvent(&ev, b ? b->send_now : 0);
  return 0;
}

int DmMessageBoxCallback(TsObjectRec*, TsPointer client, TsPointer chosen) {
  DmObjectEntry* e = entry_of(client);
  if (!e || !DmEventWanted(e, DsNbuttonSelect)) return 0;
  DsEvent ev = event_for(e, DsNbuttonSelect);
  ev.process = return_value_of(e);  // the process the box was made for
  ev.button = value_of(chosen);
  ev.control = e->type;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmScrollbarCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* s = static_cast<const DmScrollCallData*>(call);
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

int send_selection(DmObjectEntry* e, int type, const DmSelectionCallData* s, int send_now) {
  if (!e || !s || !DmEventWanted(e, type)) return 0;
  DsEvent ev = event_for(e, type);
  ev.item_id = s->item;
  ev.selCount = s->count;
  ev.reason = static_cast<std::uint16_t>(s->reason);
  DmSendEvent(&ev, send_now);
  return 0;
}

}  // namespace

int DmTreeCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  return send_selection(entry_of(client), DsNtreeSelect,
                        static_cast<const DmSelectionCallData*>(call), 1);
}

int DmSelectionCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  const auto* s = static_cast<const DmSelectionCallData*>(call);
  return send_selection(entry_of(client), DsNlistBoxSelect, s, s ? s->send_now : 0);
}

int DmApplicationCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* t = static_cast<const DmTerminationCallData*>(call);
  if (!e || !t || !DmEventWanted(e, DsNtermination)) return 0;
  DsEvent ev = event_for(e, DsNtermination);
  ev.process = return_value_of(e);
  ev.reason = t->reason;
  ev.exitcode = t->exit_code;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmGridCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* g = static_cast<const DmGridCallData*>(call);
  if (!e || !g || !DmEventWanted(e, DsNgridEvent)) return 0;
  DsEvent ev = event_for(e, DsNgridEvent);
  ev.row = g->row;
  ev.column = g->column;
  ev.width = g->column_width;
  ev.height = g->row_height;
  ev.left = g->left;
  ev.top = g->top;
  ev.right = g->right;
  ev.bottom = g->bottom;
  ev.selMark = static_cast<std::uint16_t>(g->selection_mark);
  ev.reason = static_cast<std::uint16_t>(g->reason);
  DmSendEvent(&ev, g->send_now);
  return 0;
}

int DmSendExtGridEvent(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* g = static_cast<const DmGridCallData*>(call);
  if (!e || !g || !DmEventWanted(e, DsNgridEvent)) return 0;
  const std::int32_t process = DmEventProcess(e);
  if (!g_running || process == 0) return 0;
  DsBeginExtEvent(DsNgridEvent, process, e->id);
  // The arrays are read when the event is written: they live to the send.
  const std::int32_t width[1] = {g->column_width};
  const std::int32_t height[1] = {g->row_height};
  const std::int32_t range[4] = {g->top, g->left, g->bottom, g->right};
  if (g->reason != -1) DsSetAttribute(DsNreason, g->reason);
  if (g->row != -1) DsSetAttribute(DsNrow, g->row);
  if (g->column != -1) DsSetAttribute(DsNcolumn, g->column);
  if (g->column_width != -1) DsSetAttribute(DsNcolWidth, reinterpret_cast<std::intptr_t>(width), 1);
  if (g->row_height != -1) DsSetAttribute(DsNrowHeight, reinterpret_cast<std::intptr_t>(height), 1);
  if (g->left != -1) DsSetAttribute(DsNrange, reinterpret_cast<std::intptr_t>(range), 4);
  if (g->selection_mark != -1) DsSetAttribute(DsNselected, g->selection_mark);
  if (g->text) DsSetAttribute(DsNstring, reinterpret_cast<std::intptr_t>(g->text));
  DsSendExtEvent(g->send_now);
  return 0;
}

int DmTabFrameCallback(TsObjectRec*, TsPointer client, TsPointer page) {
  DmObjectEntry* e = entry_of(client);
  if (!e || !DmEventWanted(e, DsNtabSelect)) return 0;
  DsEvent ev = event_for(e, DsNtabSelect);
  ev.button = value_of(page);
  DmSendEvent(&ev, 1);
  return 0;
}

int DmToolBarCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* b = static_cast<const DmToolBarCallData*>(call);
  if (!e || !b || !DmEventWanted(e, DsNbuttonSelect)) return 0;
  DsEvent ev = event_for(e, DsNbuttonSelect);
  ev.button = b->button;
  ev.state = b->state;
  ev.control = e->type;
  DmSendEvent(&ev, 1);
  return 0;
}

int DmMenuCallback(TsObjectRec* widget, TsPointer client, TsPointer index) {
  return DmPopupCallback(widget, client, index);  // the same menu-select event
}

int DmFieldCallback(TsObjectRec*, TsPointer client, TsPointer send_now) {
  DmObjectEntry* e = entry_of(client);
  if (!e || !DmEventWanted(e, DsNfieldSelect)) return 0;
  DsEvent ev = event_for(e, DsNfieldSelect);
  DmSendEvent(&ev, value_of(send_now) & 0xFF);
  return 0;
}

namespace {

void send_ole(DmObjectEntry* e, std::int32_t process, const DmOleCallData* ole) {
  DsEvent ev = event_for(e, DsNoleEvent);
  ev.process = process;
  ev.event = ole->event;
  ev.size = ole->size;
  ev.status = ole->status;
  ev.subobj = ole->sub_object;
  DmSendEvent(&ev, 1);
}

}  // namespace

int DmOleCallback(TsObjectRec*, TsPointer client, TsPointer call) {
  DmObjectEntry* e = entry_of(client);
  const auto* ole = static_cast<const DmOleCallData*>(call);
  if (e && ole) send_ole(e, return_value_of(e), ole);
  return 0;
}

int DmSendOleEvent(DmObjectEntry* e, const DmOleCallData* ole) {
  if (!e || !ole || !DmEventWanted(e, DsNoleEvent)) return 0;
  send_ole(e, DmEventProcess(e), ole);
  return 1;
}

int DmGetObjectCallback(TsObjectRec*, TsPointer, TsPointer call) {
  auto* request = static_cast<DmGetObjectCallData*>(call);
  if (!request) return 0;
  DmWindowEntry* w =
      request->process ? DmWindow(DmFindObject(request->process, request->object)) : nullptr;
  request->result = w ? w->widget.get() : nullptr;
  return 0;
}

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
  };
  for (const Row& r : kRows) {
    DmObjectClassRec& row = DmObjectClassTable[r.type];
    if (!row.callback && row.callback_name) row.callback = r.callback;
  }
}

void DmAddObjectCallbacks(DmObjectEntry* e, TsObjectRec* widget) {
  DmWindowEntry* w = DmWindow(e);
  if (!w) return;
  if (!widget) widget = w->widget.get();
  if (!widget) return;
  auto add = [&](const char* name, TsCallbackProc proc) {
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
    break;
  }
  if (e->type == DsCmwindow) add("resizeCallback", DmResizeCallback);
  if (e->type == DsCgrid) {
    add("extEventCallback", DmSendExtGridEvent);
    add("getObjectCallback", DmGetObjectCallback);
  }
  const DmObjectClassRec* row = DmClassOf(e->type);
  if ((row && (row->flags & DM_CLASS_POPUP)) || e->type == DsCgwindow)
    add("popupCallback", DmPopupCallback);
}
