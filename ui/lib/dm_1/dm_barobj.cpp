// The query procedures of the tool bar and the status bar (see dm_barobj.h).
#include "dm_barobj.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "al_mem.h"
#include "al_stream.h"
#include "dm_callback.h"
#include "dm_rsrc.h"
#include "dm_wused.h"
#include "ds_llist.h"
#include "ts_callback.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_object.h"
#include "ts_quark.h"
#include "dm_class.h"
#include "dm_server.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_winobj.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_toolkit.h"

namespace {
// Answers queries on tool bars and status bars, and manages speed bars with the buttons they hold.
// A speed bar's class word owns a list of nodes, each pointing to a button object that has its own
// widget. Post-create makes the list, the sub-object procedures find buttons in it by id, and
// destroying the bar empties it before the bar's widget goes. Resource arguments pass through
// DmProcessSubObjectArgs, whose release slots must stay filled until the widget or the reply has
// used the values. Button presses come back through DmSpeedBarButtonCallback as events.
constexpr int kQueryObject = 26;
constexpr const char* kSource = "ui/lib/dm_1/dm_barobj";

// The entry's type is checked before its widget is used, so a null entry or one of another class
// gives null, the same as an object without a widget.
TsObjectRec* widget_of(DmObjectEntry* e, std::int32_t type) {
  DmWindowEntry* w = e && e->type == type ? DmWindow(e) : nullptr;
  return w ? w->widget.get() : nullptr;
}
// Tests presence, not value, so an attribute given as 0 still counts as asked for.
bool asked(int id) { return DsFindRequestAttribute(id) >= 0; }
std::int32_t attribute(int id) {
  std::intptr_t v = 0;
  DsGetAttribute(id, &v);
  return static_cast<std::int32_t>(v);
}
std::int32_t process_of(DmProcessEntry* p) {
  return p ? static_cast<std::int32_t>(p->links.key) : 0;
}
}  // namespace

// Checks the request before a tool bar is built: commands are required, and with them images or
// strings, either being enough. Commands plus a string array pass; commands alone are refused.
bool DmInitToolBarObject(DmProcessEntry* p, std::int32_t object) {
  if (!asked(DsNcommandList)) {
    DmReportMessage(kSource, __LINE__, "DmInitToolBarObject", 4, DM_NOCOMMANDS, object,
                    process_of(p));
    return false;
  }
  if (!asked(DsNimageList) && !asked(DsNstringArray)) {
    DmReportMessage(kSource, __LINE__, "DmInitToolBarObject", 4, DM_NOIMAGE);
    return false;
  }
  return true;
}

// A reply goes out even when the entry, its widget or the toolkit is missing; the button state is
// then 0. The state is added just when the request named a button.
int DmQueryToolBarProc(DmProcessEntry* p, DmObjectEntry* e) {
  DsBeginReply(kQueryObject, process_of(p), e ? e->id : 0);
  TsObjectRec* bar = widget_of(e, DsCtoolBar);
  if (asked(DsNbutton)) {
    const int state =
        bar && tsToolkit ? tsToolkit->toolBarGetButtonState(bar, attribute(DsNbutton)) : 0;
    DsSetAttribute(DsNbuttonState, state);
  }
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

int DmQueryStatusBarProc(DmProcessEntry* p, DmObjectEntry* e) {
  DsBeginReply(kQueryObject, process_of(p), e ? e->id : 0);
  TsObjectRec* bar = widget_of(e, DsCstatusBar);
  if (asked(DsNstatusPane)) {
    const char* text =
        bar && tsToolkit ? tsToolkit->statusBarGetText(bar, attribute(DsNstatusPane)) : nullptr;
    // The attribute carries a pointer, so a missing text is replaced by an empty string to avoid
    // sending null.
    DsSetAttribute(DsNstatusText, reinterpret_cast<std::intptr_t>(text ? text : ""));
  }
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

// ---- The speed bar and its buttons ----

namespace {
constexpr const char* kButtonTag = "ui/lib/dm_1/dm_barobj@buttons";
constexpr int kGetObject = 25;
constexpr int kQuerySubObject = 31;
// The release slots and arguments of one button request.
constexpr int kSlots = 3;
// Room for the arguments that one request can produce from the button's resource table.
constexpr int kButtonArgs = 24;

// A list link that refers to a button object without freeing it: removing the node and destroying
// the button are two separate steps.
struct ButtonNode {
  ButtonNode* next;
  ButtonNode* previous;
  DmObjectEntry* button;
};
// The tag must be the one the node was allocated with in DmCreateSpeedBarItem.
void free_button_node(void* node) { mal_free(node, kButtonTag); }

// A speed bar keeps its button list in its class word.
DsList* buttons_of(DmObjectEntry* bar) {
  DmWindowEntry* w = bar && bar->type == DsCspeedBar ? DmWindow(bar) : nullptr;
  return w ? static_cast<DsList*>(w->class_word) : nullptr;
}

// Linear search by id; a null list, as for an entry that isn't a speed bar, finds nothing.
ButtonNode* node_of(DsList* list, std::int32_t id) {
  if (!list) return nullptr;
  for (auto* n = static_cast<ButtonNode*>(list->head); n; n = n->next)
    if (n->button && n->button->id == id) return n;
  return nullptr;
}

// The type is checked before the downcast, so a window whose main window is of another class gives
// null.
DmMainWindowEntry* main_window_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (!w || !w->main_window || w->main_window->type != DsCmwindow) return nullptr;
  return static_cast<DmMainWindowEntry*>(w->main_window);
}

TsObjectRec* button_widget(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

// The button's resource table comes from the first sub-class row of the bar's class. The bar must
// not be null; callers test it first.
const DmSubObjectClass* button_class(DmObjectEntry* bar) {
  const DmObjectClassRec* row = DmClassOf(bar->type);
  const DmExtensionRec* x = row ? row->extension : nullptr;
  return x && x->sub_class_count > 0 ? &x->sub_classes[0] : nullptr;
}

// Initializes the display on first use, so its colors and fonts can be read whichever procedure
// runs first.
TsDisplay& display() {
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  return d;
}
}  // namespace

void DmSpeedBarAddArgsProc(DmProcessEntry*, DmObjectEntry*, TsArg* args, int* count,
                           int capacity) {
  // A full argument array drops the background instead of writing past the end.
  if (*count >= capacity) return;
  args[(*count)++] = TsArg{"background", static_cast<std::intptr_t>(display().values().background)};
}

void DmSpeedBarPostCreateProc(DmProcessEntry*, DmObjectEntry* e, const DmObjectClassRec*) {
  DmWindowEntry* w = e && e->type == DsCspeedBar ? DmWindow(e) : nullptr;
  // An existing list is kept: replacing it would lose the nodes and the buttons they name.
  if (!w || w->class_word) return;
  // The list works on raw nodes, so it needs the offsets of the two link fields and the function
  // that frees a node.
  w->class_word = DsCreateList(free_button_node, static_cast<int>(offsetof(ButtonNode, next)),
                               static_cast<int>(offsetof(ButtonNode, previous)));
}

void DmDestroySpeedBarObjectProc(DmObjectEntry* e) {
  if (DsList* list = buttons_of(e)) {
    // Takes the head each time round, because removal frees the node and its next pointer with it.
    // The button is read out before that.
    while (auto* n = static_cast<ButtonNode*>(list->head)) {
      DmObjectEntry* button = n->button;
      DsRemoveAndFreeListElement(list, n);
      if (!button) continue;
      // A button in use can't be freed under its user, so it is marked pending and loses its
      // owner; the others are destroyed right away.
      if (button->flags & DM_OBJ_IN_USE) {
        // It outlives the bar: it must not name the bar any more.
        button->flags |= DM_OBJ_PENDING;
        if (DmWindowEntry* w = DmWindow(button)) w->owner = nullptr;
      } else {
        DmDestroyObject(button);
      }
    }
    DsDestroyList(list);
    // With the word cleared, buttons_of gives null for this bar from here on.
    DmWindow(e)->class_word = nullptr;
  }
  // The bar's own widget goes last, after its buttons have been dealt with.
  DmDestroyWidgetProc(e);
}

int DmCreateSpeedBarItem(DmProcessEntry* p, DmObjectEntry* bar, std::int32_t id) {
  std::intptr_t type = 0;
  // A missing type and a wrong type are told apart: the first reports DM_NOOBJTYPE, the second
  // DM_WRONGOBJTYPE with the name of the type given.
  if (!DsGetAttribute(DsNobjectType, &type)) {
    DmReportMessage(kSource, __LINE__, "DmCreateSpeedBarItem", 4, DM_NOOBJTYPE, id, 0);
    return 0;
  }
  if (type != DsCspeedBarButton) {
    DmReportMessage(kSource, __LINE__, "DmCreateSpeedBarItem", 3, DM_WRONGOBJTYPE, id,
                    DsObjectTypeName(static_cast<int>(type)));
    return 0;
  }
  DsList* list = buttons_of(bar);
  TsObjectRec* parent = widget_of(bar, DsCspeedBar);
  const DmSubObjectClass* sub = bar ? button_class(bar) : nullptr;
  // A second button of the same id would hide the first from every later
  // request: refused.
  if (!list || !parent || !sub || node_of(list, id)) {
    DmReportMessage(kSource, __LINE__, "DmCreateSpeedBarItem", 3, DM_INTERR);
    return 0;
  }
  DmObjectEntry* button = DmCreateObject(id, DsCspeedBarButton, bar);
  if (!button) return 0;
  button->flags |= DM_OBJ_SUBITEM;
  auto* n = static_cast<ButtonNode*>(
      mal_malloc(sizeof(ButtonNode), kButtonTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  // Without a node the bar couldn't find or destroy the button, so the new object is undone.
  if (!n) {
    DmDestroyObject(button);
    return 0;
  }
  *n = ButtonNode{nullptr, nullptr, button};
  // The button is in the list before its widget exists, so a failure further down has to take it
  // out again.
  DsInsertListTail(list, n);

  const TsDisplayValues& v = display().values();
  // Up to 13 defaults are added below, 12 on a monochrome display, which leaves at least 25 of the
  // 38 places for the request's own arguments.
  TsArg args[kButtonArgs + 14];
  int count = 0;
  auto add = [&](const char* name, std::intptr_t value) { args[count++] = TsArg{name, value}; };
  for (const char* margin : {"marginLeft", "marginRight", "marginTop", "marginBottom"})
    add(margin, 3);
  add("foreground", static_cast<std::intptr_t>(v.foreground));
  add("background", static_cast<std::intptr_t>(v.background));
  add("borderColor", static_cast<std::intptr_t>(v.background));
  add("fontSet", reinterpret_cast<std::intptr_t>(v.fixedFontSet80));
  if (!v.monochrome) add("insensitiveForeground", static_cast<std::intptr_t>(v.topShadowColor));
  add("topShadowColor", static_cast<std::intptr_t>(v.topShadowColor));
  add("bottomShadowColor", static_cast<std::intptr_t>(v.bottomShadowColor));
  add("topShadowPixmap", 0);
  add("bottomShadowPixmap", 0);
  DmReleaseSlot slots[kSlots] = {};
  // Mode 0 is creation. The count goes in with the defaults already counted, so the request's
  // arguments are appended after them.
  const int used = DmProcessSubObjectArgs(0, p, button, sub->resources, sub->resource_count, args,
                                          &count, static_cast<int>(std::size(args)), slots, kSlots);
  TsObjectRec* widget = tsCreateObject("DsCspeedBarButton", &tsPushButtonClassRec, parent, args,
                                       static_cast<Cardinal>(count));
  // Released after the widget has been created, since the arguments may refer to what the slots
  // hold. The number is capped at kSlots so that a larger result can't run past the array.
  DmFreeReleaseSlots(slots, used < kSlots ? used : kSlots);
  // Undoes everything in reverse: widget, list node, object. The node is looked up again by id
  // instead of using n, so one that has already gone does no harm.
  if (!widget || !DmUpdateWObject(button, widget, widget)) {
    if (widget) widget->destroy();
    if (ButtonNode* made = node_of(list, id)) DsRemoveAndFreeListElement(list, made);
    DmDestroyObject(button);
    if (!widget) DmReportMessage(kSource, __LINE__, "DmCreateSpeedBarItem", 3, DM_INTERR);
    return 0;
  }
  widget->manageChild();
  // The press callback gets the button as its client data, while focus changes and key presses are
  // handled for the main window.
  DmMainWindowEntry* main = main_window_of(bar);
  widget->addCallback(tsQuark("activateCallback"),
                      new TsFunctionCallback(widget, DmSpeedBarButtonCallback, button));
  widget->addCallback(tsQuark("changeFocusCallback"),
                      new TsFunctionCallback(widget, DmChangeFocusCallback, main));
  widget->addCallback(tsQuark("keypressEvent"),
                      new TsFunctionCallback(widget, DmKeypressCallback, main));
  return 1;
}

namespace {
// The button ID of BAR and what the request asks of it in MODE (1 change,
// 2 get); false for an id the bar does not hold.
struct ButtonArgs {
  DmObjectEntry* button = nullptr;
  TsObjectRec* widget = nullptr;
  const DmSubObjectClass* sub = nullptr;
  TsArg args[kButtonArgs];
  int count = 0;
  DmReleaseSlot slots[kSlots] = {};
  int used = 0;
  // Frees the slots on every way out of the change and get procedures, after the values were used.
  // If the button wasn't found, used is still 0 and nothing is freed.
  ~ButtonArgs() { DmFreeReleaseSlots(slots, used < kSlots ? used : kSlots); }
};
bool read_button_args(ButtonArgs& a, int mode, DmProcessEntry* p, DmObjectEntry* bar,
                      std::int32_t id) {
  ButtonNode* n = node_of(buttons_of(bar), id);
  a.button = n ? n->button : nullptr;
  a.widget = button_widget(a.button);
  a.sub = bar ? button_class(bar) : nullptr;
  // Fails before any argument is read, so the caller can return without touching the widget.
  if (!a.widget || !a.sub) return false;
  a.used = DmProcessSubObjectArgs(mode, p, a.button, a.sub->resources, a.sub->resource_count,
                                  a.args, &a.count, kButtonArgs, a.slots, kSlots);
  return true;
}
}  // namespace

int DmChangeSpeedBarItem(DmProcessEntry* p, DmObjectEntry* bar, std::int32_t id) {
  ButtonArgs a;
  if (!read_button_args(a, 1, p, bar, id)) return 0;
  // A request with no resource for the widget succeeds without a call to it.
  if (a.count > 0) a.widget->setValues(a.args, static_cast<Cardinal>(a.count));
  return 1;
}

int DmGetSpeedBarItem(DmProcessEntry* p, DmObjectEntry* bar, std::int32_t id) {
  ButtonArgs a;
  // Reading takes two passes over the same resource table: mode 2 collects what to ask, getValues
  // fills it in, and mode 3 writes the answers into the open reply. The arguments must stay
  // unchanged between the passes.
  if (!read_button_args(a, 2, p, bar, id)) return 0;
  if (a.count > 0) a.widget->getValues(a.args, static_cast<Cardinal>(a.count));
  DsBeginReply(kGetObject, process_of(p), id);
  int answered = 0;
  DmProcessSubObjectArgs(3, p, a.button, a.sub->resources, a.sub->resource_count, a.args,
                         &answered, kButtonArgs, a.slots, kSlots);
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

// Buttons have no query of their own, so the answer is an error reply for whatever id is given.
int DmQuerySpeedBarItem(DmProcessEntry* p, DmObjectEntry*, std::int32_t id) {
  DsSendReplyError(kQuerySubObject, process_of(p), id);
  return 0;
}

int DmDestroySpeedBarItem(DmProcessEntry*, DmObjectEntry* bar, std::int32_t id) {
  DsList* list = buttons_of(bar);
  ButtonNode* n = node_of(list, id);
  if (!n) return 0;
  // Read before the node is freed on the next line.
  DmObjectEntry* button = n->button;
  DsRemoveAndFreeListElement(list, n);
  // Other objects' references are dropped and the widget is destroyed while the entry is still
  // valid. The widget's callback holds the entry as client data, so the entry must go last.
  DmUnlinkAllWhereUsed(button);
  if (TsObjectRec* widget = button_widget(button)) widget->destroy();
  DmDestroyObject(button);
  return 1;
}

int DmSpeedBarButtonCallback(TsObjectRec* widget, TsPointer client, TsPointer) {
  // Tested before the client pointer is used, because the button's entry may not outlive a widget
  // that is being destroyed.
  if (widget && widget->beingDestroyed) return 0;
  auto* button = static_cast<DmObjectEntry*>(client);
  DmMainWindowEntry* main = main_window_of(button);
  if (!button || !main) return 0;
  // The event is sent just if the button wants it, but the focus goes back to the main window
  // either way, so key presses reach it again after a click.
  if (DmEventWanted(button, DsNbuttonSelect)) {
    DsEvent ev{};
    ev.type = DsNbuttonSelect;
    ev.process = main->process_group;
    ev.object = button->id;
    // The button's process word, narrowed to 32 bits, travels with the event.
    ev.button = static_cast<std::int32_t>(DmWindow(button)->process_word);
    ev.state = DsCspeedBarButton;
    DmSendEvent(&ev, 1);
  }
  if (TsObjectRec* to = main->widget.get()) to->setKeyboardFocus(true);
  return 0;
}

int DmSpeedBarButtonCount(DmObjectEntry* e) {
  DsList* list = buttons_of(e);
  return list ? list->count : 0;
}

// Buttons are appended at creation, so index 0 is the oldest one left. A negative index or one
// past the end gives null: with 3 buttons, 0 to 2 are valid.
DmObjectEntry* DmSpeedBarButtonAt(DmObjectEntry* e, int index) {
  DsList* list = buttons_of(e);
  int k = 0;
  for (auto* n = list ? static_cast<ButtonNode*>(list->head) : nullptr; n; n = n->next, ++k)
    if (k == index) return n->button;
  return nullptr;
}

void DmInstallBarProcs() {
  DmObjectClassTable[DsCtoolBar].query = DmQueryToolBarProc;
  DmObjectClassTable[DsCstatusBar].query = DmQueryStatusBarProc;
  // Static because the class extension keeps a pointer to it.
  static const DmSubObjectProcs speed_bar = {DmCreateSpeedBarItem, DmChangeSpeedBarItem,
                                             DmGetSpeedBarItem, DmQuerySpeedBarItem,
                                             DmDestroySpeedBarItem};
  DmObjectClassRec& bar = DmObjectClassTable[DsCspeedBar];
  bar.add_args = DmSpeedBarAddArgsProc;
  bar.post_create = DmSpeedBarPostCreateProc;
  // Takes the place of the class's destroy procedure, and so must itself call DmDestroyWidgetProc
  // for the bar's widget.
  bar.destroy = DmDestroySpeedBarObjectProc;
  if (bar.extension) bar.extension->sub_objects = &speed_bar;
}
