// Object entries and object references: every object the shell creates in
// the client is one DmObjectEntry; each process that sees it holds one
// DmObjectRef to it in its object table, and the entry counts those links.
// A widget-backed entry is tied to its toolkit widgets through the destroy
// callback on its root widget: it dies with that widget, however the widget
// goes (a DestroyObject, its parent's destruction, the removal of its
// process). GUI thread only.
#pragma once

#include <cstdint>

#include "ds_lhash.h"
#include "ts_object.h"

struct DmProcessEntry;
struct DsList;

// Flag bits of an entry.
enum : std::uint8_t {
  DM_OBJ_STATE = 0x03,       // owned by the state attribute; both set at creation
  DM_OBJ_WINDOW = 0x04,      // a window object (the class is one)
  DM_OBJ_DESTROYING = 0x08,  // its widget goes because its process is removed
  DM_OBJ_SUBITEM = 0x10,     // exists only as a sub-object of another
  DM_OBJ_PENDING = 0x20,     // a destroy was asked while it was in use
  DM_OBJ_IN_USE = 0x40,      // used by other objects through where-used links
  DM_OBJ_SHAREABLE = 0x80,   // other objects may use it through attributes
};

// The fields every entry starts with. An entry is allocated zero-filled at
// its class's record size; the class's own fields follow.
struct DmObjectEntry {
  std::int32_t id;
  std::int32_t links;  // references that see this entry
  std::int32_t type;   // object type, the row of the class table
  std::uint8_t flags;
  std::uint32_t event_mask;
  std::int32_t use_count;  // shareable entries: uses through where-used links
};

struct DmWindowEntry;

// What window objects add. The widget is the one set-values, get-values and
// the standard callbacks address; the root widget the outermost one, which
// carries the destroy callback.
struct DmWindowEntry : DmObjectEntry {
  TsObjectRef widget;
  TsObjectRef root_widget;
  DmObjectEntry* owner;
  DmWindowEntry* main_window;  // a main window points to itself
  DmObjectEntry* popup_menu;
  DmWindowEntry* pseudo_window;  // a pseudo window points to itself
  // The first class word: a pseudo window's event process, a message box's
  // or application object's process, a button's return value, a tree's
  // item table, whether a colour cell holds a cell.
  std::intptr_t process_word;
  void* class_word;  // a popup menu's item table
};

// A main window: the process group its events go to, the object that has
// the focus, and the internal widgets beside the frame shell and work area.
struct DmMainWindowEntry : DmWindowEntry {
  std::int32_t process_group;
  DmObjectEntry* focus_object;
  DsList* menus;  // its bar and popup menus, in the order they came (dm_mwin.h)
  TsObjectRef speed_bar_area;
  TsObjectRef status_bar;
  TsObjectRef base_widget;  // the character-session base
  // The pane lengths the status bar is given ("statusLength": the address
  // of the count and pointer).
  std::int32_t status_length[4];
  struct {
    std::int32_t count;
    std::int32_t* lengths;
  } status_lengths;
  std::int32_t cursor_id;       // a transient window takes its parent's
  std::intptr_t input_context;  // the "ic" of the window's objects: none
  std::uint8_t changing;        // a change request runs on one of its objects
  char* geometry;               // "+x+y" when a position was given or chosen
  std::int32_t process;         // the process that made it (events without process group)
  // The texts of the status bar's panes: the bar keeps the pointers it is
  // given, so each pane's copy lives until the pane is set again.
  char* status_text[6];
};

// A field: whether it shows its text as a password (its text values are
// masked in traces).
struct DmFieldEntry : DmWindowEntry {
  std::int32_t password_field;
};

// A slider's three labels (the slider itself is the root widget, the track
// bar the widget).
struct DmSliderEntry : DmWindowEntry {
  TsObjectRef minimum_label;
  TsObjectRef value_label;
  TsObjectRef maximum_label;
};

// One process's view of an entry: the key of the process's object table is
// the object id.
struct DmObjectRef {
  DsHashLinks links;
  std::int32_t process;
  DmObjectEntry* entry;
};

// The object table of a process has this many buckets; popup menus and
// trees keep their items in tables of DM_ITEM_BUCKETS.
constexpr int DM_OBJECT_BUCKETS = 101;
constexpr int DM_ITEM_BUCKETS = 10;

inline bool DmIsWindowObject(const DmObjectEntry* e) { return e && (e->flags & DM_OBJ_WINDOW); }
inline DmWindowEntry* DmWindow(DmObjectEntry* e) {
  return DmIsWindowObject(e) ? static_cast<DmWindowEntry*>(e) : nullptr;
}

// A new entry of TYPE, zero-filled at its class's record size, with one
// link, not in any table; OWNER (may be null) gives window objects their
// main and pseudo window. Null for a type outside the class table (reported)
// or when memory is short.
DmObjectEntry* DmCreateObject(std::int32_t id, std::int32_t type, DmObjectEntry* owner);
// A new reference of PROCESS to ENTRY in the process's object table; the
// links are not touched.
DmObjectRef* DmAddObjectRef(DmProcessEntry* process, DmObjectEntry* entry);
// DmCreateObject, then DmAddObjectRef; a window object stores both widgets
// and, with a root widget, gets the destroy callback on it.
DmObjectRef* DmCreateObjectRef(DmProcessEntry* process, std::int32_t id, std::int32_t type,
                               TsObjectRec* widget, TsObjectRec* root_widget, DmObjectEntry* owner);
// Another process sees ENTRY: a reference, one more link, and the destroy
// callback for that reference.
DmObjectRef* DmLinkObjectRef(DmProcessEntry* process, DmObjectEntry* entry);
// Binds the widgets of a freshly created window object that has one link:
// each slot must be empty or hold the same widget. 1, or 0 after a report.
int DmUpdateObjectEntry(DmObjectRef* ref, TsObjectRec* widget, TsObjectRec* root_widget);
// The same for an entry without reference (sub-items): no destroy callback.
// Its reports keep the name "_DmUpdateWObject" that the logs have always
// shown.
int DmUpdateWObject(DmObjectEntry* entry, TsObjectRec* widget, TsObjectRec* root_widget);

// The DestroyObject path of PROCESS's reference REF.
void DmDestroyObjectRef(DmProcessEntry* process, DmObjectRef* ref);
// The free function of the object tables: the reference goes with its
// process.
void DmFreeObjectRef(void* ref);
// The toolkit's destroy callback; the reference is the client data.
int DmDestroyWidgetCallback(TsObjectRec* widget, TsPointer ref, TsPointer call_data);
// Final destruction: the class's destroy procedure, the focus handed back
// to the main window, the entry freed. An entry in use is only marked
// pending.
void DmDestroyObject(DmObjectEntry* entry);

DmObjectEntry* DmFindObject(DmProcessEntry* process, std::int32_t id);
DmObjectEntry* DmFindObjectOfType(DmProcessEntry* process, std::int32_t id, std::int32_t type);
DmObjectRef* DmFindObjectRef(DmProcessEntry* process, std::int32_t id);
// Whether ANCESTOR is reached from ENTRY through owners, stopping at the
// first main window.
bool DmIsAncestorObject(DmObjectEntry* entry, DmObjectEntry* ancestor);

// Traces one reference, or every reference of a process's object table.
void DmDumpObjectRef(DmObjectRef* ref);
void DmDumpObjectTable(DmProcessEntry* process);
// The dump procedure of widget objects: the window line.
void DmDumpWidgetObjectProc(DmObjectEntry* entry);

// Whether OBJECT of PROCESS is a password field (the traces' secret check).
int DmIsSecretObject(std::int32_t process, std::int32_t object);
