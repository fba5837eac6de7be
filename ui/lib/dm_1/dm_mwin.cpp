// Main windows: class procedures, internal-widget arguments, realize and
// close, and the SetStatusField request.
#include "dm_mwin.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "al_alloc.h"
#include "dm_callback.h"
#include "dm_client.h"
#include "dm_compound.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "ds_error.h"
#include "ds_llist.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "ts_binding.h"
#include "ts_callback.h"
#include "ts_classes_shells.h"
#include "ts_display.h"
#include "ts_object.h"
#include "ts_quark.h"

namespace {

// Looks after a main window entry from its defaults to its destruction. The add-arguments
// procedure sets the fields that the initialise functions then read or hand on as pointers, so it
// has to run before them. Once the widgets exist, post-create hangs the focus and key callbacks on
// them and shows or hides the bars, and realize later adds the close callback. The entry owns the
// geometry string, the status texts and the menu list's nodes, and its destroy procedure releases
// them. Menus and SetStatusField requests work on the same entry in between.
constexpr const char* kSource = "ui/lib/dm_1/dm_mwin";
// Each kind of allocation has its own tag, and a block is freed with the tag it was allocated
// with.
constexpr const char* kTag = "ui/lib/dm_1/dm_mwin@geometry";
constexpr const char* kTextTag = "ui/lib/dm_1/dm_mwin@status";

int process_id(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// The gate for the downcast: only an entry whose type is DsCmwindow has the main window's fields.
// Null and entries of other types give null, which the callers test before they touch a field.
DmMainWindowEntry* main_of(DmObjectEntry* e) {
  return e && e->type == DsCmwindow ? static_cast<DmMainWindowEntry*>(e) : nullptr;
}

const TsDisplayValues& display() {
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  return d.values();
}

// Appends to the argument list of the internal widget being initialised,
// within its capacity.
class Appender {
 public:
  // The limit is that of the widget which the extension's current index names, so current must
  // already point at the widget being initialised. Without a row, extension or widget table the
  // limit stays 0 and each append is reported and dropped.
  Appender(const DmObjectClassRec* row, int* count, TsArg* args) : count_(count), args_(args) {
    const DmExtensionRec* x = row ? row->extension : nullptr;
    capacity_ = x && x->widgets ? x->widgets[x->current].max_args : 0;
  }
  void operator()(const char* name, std::intptr_t value) {
    // A full list drops the argument with a report and leaves the count alone, so the arguments
    // already there stay valid.
    if (*count_ >= capacity_) {
      DmReportMessage(kSource, __LINE__, "DmMWinInitArgList", 3, DM_INTERR);
      return;
    }
    args_[(*count_)++] = TsArg{name, value};
  }

 private:
  int* count_;
  TsArg* args_;
  int capacity_ = 0;
};

// Builds the position string and makes it the entry's own: 100 and 50 give "+100+50", 8 bytes with
// the terminator. A negative value keeps its sign after the plus, as in "+-5+10". Two ints of full
// length need 25 bytes, so 32 are enough.
bool set_geometry(DmMainWindowEntry* m, std::intptr_t x, std::intptr_t y) {
  char text[32];
  std::snprintf(text, sizeof text, "+%d+%d", static_cast<int>(x), static_cast<int>(y));
  const long size = static_cast<long>(std::strlen(text)) + 1;
  auto* copy = static_cast<char*>(mal_malloc(size, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  // The old string is freed only once the new one exists, so a failed allocation leaves the former
  // geometry in place.
  if (!copy) return false;
  std::memcpy(copy, text, static_cast<std::size_t>(size));
  if (m->geometry) mal_free(m->geometry, kTag);
  m->geometry = copy;
  return true;
}

// A node of a window's menu list.
struct MenuNode {
  MenuNode* next;
  MenuNode* previous;
  // The list does not own the menu: freeing a node leaves the menu itself alone.
  DmObjectEntry* menu;
};
constexpr const char* kMenuTag = "ui/lib/dm_1/dm_mwin@menus";

void free_menu_node(void* node) { mal_free(node, kMenuTag); }

// Searches from the head and compares pointers, so a menu that was added twice is found at its
// earlier node.
MenuNode* find_menu(DmMainWindowEntry* m, DmObjectEntry* menu) {
  if (!m || !m->menus) return nullptr;
  for (auto* n = static_cast<MenuNode*>(m->menus->head); n; n = n->next)
    if (n->menu == menu) return n;
  return nullptr;
}

}  // namespace

// Sets fields without freeing what they held, so it suits only a fresh entry. Run after
// DmMWinInitShellArgList, it would lose the geometry string and undo the cursor_id taken from the
// parent.
void DmMWinAddArgsProc(DmProcessEntry* p, DmObjectEntry* e, TsArg*, int*, int) {
  DmMainWindowEntry* m = main_of(e);
  if (!m) return;
  for (std::int32_t& length : m->status_length) length = 15;
  m->status_lengths.count = 4;
  m->status_lengths.lengths = m->status_length;
  m->cursor_id = 1;
  m->process_group = 0;
  m->input_context = 0;
  m->focus_object = nullptr;
  m->changing = 0;
  m->geometry = nullptr;
  m->process = process_id(p);
  // The list code links nodes of any layout through the two byte offsets, and releases them with
  // free_menu_node.
  m->menus = DsCreateList(free_menu_node, static_cast<int>(offsetof(MenuNode, next)),
                          static_cast<int>(offsetof(MenuNode, previous)));
}

// There is no check for duplicates: adding a menu twice makes two nodes, and each removal takes
// one of them.
int DmMWinAddMenu(DmObjectEntry* window, DmObjectEntry* menu) {
  DmMainWindowEntry* m = main_of(window);
  if (!m || !m->menus || !menu) return 0;
  auto* n = static_cast<MenuNode*>(
      mal_malloc(sizeof(MenuNode), kMenuTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!n) return 0;
  *n = MenuNode{nullptr, nullptr, menu};
  DsInsertListTail(m->menus, n);
  return 1;
}

void DmMWinRemoveMenu(DmObjectEntry* window, DmObjectEntry* menu) {
  DmMainWindowEntry* m = main_of(window);
  // A null window entry finds no node, so the list is not reached through it.
  if (MenuNode* n = find_menu(m, menu)) DsRemoveAndFreeListElement(m->menus, n);
}

int DmMWinMenuCount(DmObjectEntry* window) {
  DmMainWindowEntry* m = main_of(window);
  return m && m->menus ? m->menus->count : 0;
}

// Walks back from the tail. With bar menu A, popup P and bar menu B added in that order, asking
// for bar menus gives B, and A once B has been removed.
DmObjectEntry* DmMWinLastMenu(DmObjectEntry* window, std::int32_t type) {
  DmMainWindowEntry* m = main_of(window);
  if (!m || !m->menus) return nullptr;
  for (auto* n = static_cast<MenuNode*>(m->menus->tail); n; n = n->previous)
    if (n->menu && n->menu->type == type) return n->menu;
  return nullptr;
}

void DmMWinInitShellArgList(DmProcessEntry* p, DmObjectEntry* e, const DmObjectClassRec* row,
                            int* count, TsArg* args) {
  DmMainWindowEntry* m = main_of(e);
  if (!m) return;
  Appender append(row, count, args);
  append("allowShellResize", 1);
  append("argc", 0);
  append("argv", 0);
  append("name", reinterpret_cast<std::intptr_t>(p ? p->name : ""));
  std::intptr_t x = 0, y = 0;
  // Both coordinates are needed. With only one given the window counts as not placed, and its
  // position comes from the parent if there is one.
  const bool placed = DsGetAttribute(DsNx, &x) && DsGetAttribute(DsNy, &y);
  if (placed) {
    append("x", x);
    append("y", y);
    set_geometry(m, x, y);
  }
  std::intptr_t parent = 0;
  if (DsGetAttribute(DsNparent, &parent) && parent != 0) {
    // The parent is looked up in the table of this process only, and must be a main window that
    // already has its shell.
    DmMainWindowEntry* pm =
        main_of(DmFindObjectOfType(p, static_cast<std::int32_t>(parent), DsCmwindow));
    TsObjectRec* shell = pm ? pm->root_widget.get() : nullptr;
    if (!shell) {
      DmReportMessage(kSource, __LINE__, "DmMWinInitShellArgList", 4, DM_NOMWIN,
                      static_cast<int>(parent), process_id(p));
      return;
    }
    // The parent is realized before the new shell refers to it and before its position is asked
    // for below. This also gives the parent the focus and its close callback.
    if (!shell->isRealized()) DmMWinRealize(pm);
    append("winGravity", 0);
    append("transient", 1);
    append("transientFor", reinterpret_cast<std::intptr_t>(shell));
    append("widgetGroup", reinterpret_cast<std::intptr_t>(shell));
    m->cursor_id = pm->cursor_id;
    if (!placed) {
      int ox = 0, oy = 0;
      shell->translateToShell(0, 0, &ox, &oy);
      // The parent may lie at the far edge of the range.
      auto beside = [](int v) {
        // The sum is made in 64 bits and then capped, since an int could overflow: 40 gives 140,
        // while 2147483600 gives 2147483647.
        return static_cast<std::intptr_t>(std::min<std::int64_t>(std::int64_t{v} + 100, INT32_MAX));
      };
      append("x", beside(ox));
      append("y", beside(oy));
      set_geometry(m, beside(ox), beside(oy));
    }
  }
  struct Flag {
    int attribute;
    const char* resource;
  };
  static constexpr Flag kFlags[] = {
      {DsNdialog, "dialog"},      {DsNhelpButton, "helpButton"},     {DsNresizable, "resizeable"},
      {DsNmodal, "modal"},        {DsNinsideParent, "insideParent"}, {DsNclose, "close"},
      {DsNshowState, "showState"}};
  // A flag the client did not give is left out of the list rather than passed as 0.
  for (const Flag& f : kFlags) {
    std::intptr_t v = 0;
    if (DsGetAttribute(f.attribute, &v)) append(f.resource, v);
  }
  // The string still belongs to the entry. It is null when the window was neither placed nor given
  // a parent.
  append("geometry", reinterpret_cast<std::intptr_t>(m->geometry));
}

void DmMWinInitSpeedBarArgList(DmProcessEntry*, DmObjectEntry*, const DmObjectClassRec* row,
                               int* count, TsArg* args) {
  Appender append(row, count, args);
  append("vspace", 0);
  append("hspace", 0);
  append("background", static_cast<std::intptr_t>(display().background));
  append("borderWidth", 0);
  append("fixedDimension", 0);
  append("numColumns", 1);
  append("packing", 3);
}

void DmMWinInitStatusBarArgList(DmProcessEntry*, DmObjectEntry* e, const DmObjectClassRec* row,
                                int* count, TsArg* args) {
  DmMainWindowEntry* m = main_of(e);
  if (!m) return;
  Appender append(row, count, args);
  // Passes the address of a field inside the entry, whose count and lengths DmMWinAddArgsProc has
  // filled in.
  append("statusLength", reinterpret_cast<std::intptr_t>(&m->status_lengths));
}

void DmMWinInitWorkAreaArgList(DmProcessEntry*, DmObjectEntry*, const DmObjectClassRec* row,
                               int* count, TsArg* args) {
  Appender append(row, count, args);
  append("borderWidth", 0);
  append("resizeable", 1);
}

void DmMWinInitBaseArgList(DmProcessEntry*, DmObjectEntry*, const DmObjectClassRec* row, int* count,
                           TsArg* args) {
  const TsDisplayValues& d = display();
  Appender append(row, count, args);
  append("borderWidth", 0);
  append("fontSet80", reinterpret_cast<std::intptr_t>(d.fixedFontSet80));
  append("fontSet132", reinterpret_cast<std::intptr_t>(d.fixedFontSet132));
  append("colorTable", reinterpret_cast<std::intptr_t>(&TsColorTable::instance()));
  append("background", static_cast<std::intptr_t>(d.background));
  append("minColumns", 80);
  append("minRows", 24);
}

// The callbacks carry the entry as client data. A widget that was not made is skipped.
void DmMWinPostCreateProc(DmProcessEntry*, DmObjectEntry* e, const DmObjectClassRec*) {
  DmMainWindowEntry* m = main_of(e);
  if (!m) return;
  static const TsQuark kFocus = tsQuark("changeFocusCallback");
  static const TsQuark kKeys = tsQuark("keypressEvent");
  if (TsObjectRec* w = m->widget.get())
    w->addCallback(kFocus, new TsFunctionCallback(w, DmChangeFocusCallback, m));
  // Keys typed anywhere in the window: its work area, its character-session
  // base and its shell.
  for (TsObjectRec* w : {m->widget.get(), m->base_widget.get(), m->root_widget.get()})
    if (w) w->addCallback(kKeys, new TsFunctionCallback(w, DmKeypressCallback, m));
  DmMWinShowBars(m);
}

// Touches a bar only when its state differs from the flags, so it can be called again at will. The
// word 0xa06 contains both 0x200 and 0x4 and hides both bars; 0x802 contains neither and shows
// both.
void DmMWinShowBars(DmMainWindowEntry* m) {
  if (!m) return;
  const std::uint32_t flags = DmMWinFlags(m);
  auto show = [](TsObjectRec* bar, bool hidden) {
    if (!bar) return;
    if (hidden && bar->isManaged())
      bar->unmanageChild();
    else if (!hidden && !bar->isManaged())
      bar->manageChild();
  };
  show(m->speed_bar_area.get(), flags & DM_MWIN_NO_SPEED_BAR);
  show(m->status_bar.get(), flags & DM_MWIN_NO_STATUS_BAR);
}

// Only reports the close: nothing here hides or destroys the window.
int DmMWinCloseCallback(TsObjectRec*, TsPointer client, TsPointer) {
  DmMainWindowEntry* m = main_of(static_cast<DmObjectEntry*>(client));
  if (!m) return 0;
  DsEvent event{};
  event.type = DsNkeyPress;
  event.process = m->process_group ? m->process_group : m->process;
  event.object = m->id;
  event.key = DM_CLOSE_KEY;
  event.state = DM_CLOSE_STATE;
  DsSendEvent(&event, 1);
  return 0;
}

void DmMWinRealize(DmMainWindowEntry* m) {
  TsObjectRec* root = m ? m->root_widget.get() : nullptr;
  if (!root) return;
  root->realizeTree();
  if (TsObjectRec* w = m->widget.get()) w->setKeyboardFocus(true);
  // A close callback supplied by the client program takes the place of the default one, and gets
  // the same client data, the window's entry.
  const DmClientServices* services = DmClientServicesInForce();
  TsCallbackProc close =
      services && services->close_callback ? services->close_callback : DmMWinCloseCallback;
  // Once per window: a second realize (the state attribute) adds none.
  TsFunctionCallback probe(root, close, m);
  static const TsQuark kClose = tsQuark("closeCallback");
  // The probe has the same shell, function and entry as the callback added next, so it stands for
  // the one left by an earlier realize. Removing must come before adding, or the new callback
  // would go too.
  root->removeCallback(kClose, probe);
  root->addCallback(kClose, new TsFunctionCallback(root, close, m));
  // The toolkit's map, which also hides the start-up logo.
  if ((m->flags & 0x02) && root->isRealized() && root->isWidget())
    TsMapWidget(static_cast<TsWidgetRec*>(root));
}

// Runs from DmDestroyObject, which frees the entry afterwards, so what the entry owns has to be
// released here. Pointers are cleared as they are freed.
void DmDestroyMWObjectProc(DmObjectEntry* e) {
  if (DmMainWindowEntry* m = main_of(e)) {
    if (m->geometry) mal_free(m->geometry, kTag);
    m->geometry = nullptr;
    for (char*& text : m->status_text) {
      if (text) mal_free(text, kTextTag);
      text = nullptr;
    }
    // The menus die with the window's widgets before it and leave the list
    // as they go: one still listed is a fault of their bookkeeping.
    if (m->menus && m->menus->count > 0)
      DsReportError(kSource, __LINE__, "DmDestroyMWObjectProc", 3, nullptr,
                    DsFormatMessage("list of mwindow %d is not empty\n", static_cast<int>(m->id)));
    // Frees the nodes that are left, not the menus they name.
    if (m->menus) DsDestroyList(m->menus);
    m->menus = nullptr;
  }
  // Outside the type test, so the general widget clean-up runs for whatever entry is passed.
  DmDestroyWidgetProc(e);
}

// Replaces the text of one status pane. An unknown process is reported, while an object that is no
// main window, a pane out of range or a window without a status bar ends the request silently.
void DmSetStatusField(std::int32_t process, std::int32_t object) {
  DmProcessEntry* p = DmFindProcess(process);
  if (!p) {
    DmReportMessage(kSource, __LINE__, "DmSetStatusField", 4, DM_NOPROC, process);
    return;
  }
  DmMainWindowEntry* m = main_of(DmFindObjectOfType(p, object, DsCmwindow));
  if (!m) return;
  std::intptr_t pane = 0, text = 0;
  // Without a field number the pane stays 0, the first one.
  DsGetAttribute(DsNfieldNumber, &pane);
  // A missing string, or one of another data type, becomes a null text: the bar is given null and
  // the pane's kept text is dropped.
  if (!DsGetAttribute(DsNstring, &text) || DsDataTypeOfAttribute(DsNstring) != DS_STRING) text = 0;
  // Panes 0 to 5; a negative one is no pane either.
  if (pane < 0 || pane > 5) return;
  TsObjectRec* bar = m->status_bar.get();
  if (!bar) return;
  const char* from = reinterpret_cast<const char*>(text);
  char* copy = nullptr;
  if (from) {
    const long size = static_cast<long>(std::strlen(from)) + 1;
    copy = static_cast<char*>(mal_malloc(size, kTextTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
    if (!copy) return;
    std::memcpy(copy, from, static_cast<std::size_t>(size));
  }
  TsArg args[2] = {{"statusText", reinterpret_cast<std::intptr_t>(copy)}, {"statusPane", pane}};
  bar->setValues(args, 2);
  // The previous text is freed only after the bar has been given the new one, so the pointer it
  // got earlier stays good during setValues. The entry keeps the copy until the next request for
  // this pane or its own destruction.
  char*& kept = m->status_text[pane];
  if (kept) mal_free(kept, kTextTag);
  kept = copy;
}

void DmInstallMainWindowProcs() {
  DmObjectClassRec& r = DmObjectClassTable[DsCmwindow];
  r.add_args = DmMWinAddArgsProc;
  r.post_create = DmMWinPostCreateProc;
  r.destroy = DmDestroyMWObjectProc;
  DmExtensionRec* x = r.extension;
  // The class procedures are in place by now even if the widget table is missing or too short. Six
  // entries are required because the last index used is 5; entry 0 is left as it is.
  if (!x || !x->widgets || x->widget_count < 6) return;
  x->widgets[1].initialise = DmMWinInitShellArgList;
  x->widgets[2].initialise = DmMWinInitSpeedBarArgList;
  x->widgets[3].initialise = DmMWinInitStatusBarArgList;
  x->widgets[4].initialise = DmMWinInitWorkAreaArgList;
  x->widgets[5].initialise = DmMWinInitBaseArgList;
}
