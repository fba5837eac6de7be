// The focus traversal list of a shell in page mode: an ordered list of the
// shell's widgets that Tab, Shift+Tab and the arrow keys walk on the
// client, the default push button that Enter presses, and the change marks
// of fields whose values are reported when the focus leaves the list or
// before an action.
//
// Shells make one list each; a tab frame makes one per page, nested in its
// own list (the page list's parent list) and starting with the tab frame
// itself as a skipped entry. A widget points back to the list it was added
// to (focusList) unless its entry is skipped. The list recognises push
// buttons, tab frames, text fields and grids by their class names (or a
// class derived from them) and calls the widget operations those classes
// give behaviour (setDefaultLook, activate, setSelection, takeFocus,
// windowLostFocus, shellFocusList); a push button's showAsDefault is read
// through its class's resource of that name.
//
// The list does not own its widgets: an entry whose widget is being
// destroyed or gone takes part in no walk, and deleting a list clears the
// back pointers of its widgets and its owner's record of it. GUI thread
// only.
#pragma once

#include <cstdint>

#include "ts_widget.h"

// The server key codes that traverse.
enum : std::uint32_t {
  kTsTraverseTab = 0x009,
  kTsTraverseDown = 0x200,
  kTsTraverseUp = 0x201,
  kTsTraverseLeft = 0x202,
  kTsTraverseRight = 0x203,
  kTsTraverseShiftTab = 0x20C,
};

// One entry of a focus list.
struct TsFocusEntry {
  TsFocusEntry* next = nullptr;
  TsFocusEntry* previous = nullptr;
  TsWidgetRec* widget = nullptr;  // identity only; reached through ref
  TsObjectRef ref;
  Boolean changed = 0;
  Boolean skip = 0;
  std::uint64_t id = 0;  // tells entries apart while a flush reports
  // The widget while it lives and is not being destroyed, else null.
  TsWidgetRec* live() const;
};

class TsFocusList {
 public:
  // A list of OWNER (the shell), active when ACTIVE (the shell's pageMode),
  // nested in PARENTLIST (null: a shell's own list).
  TsFocusList(TsWidgetRec* owner, bool active, TsFocusList* parentList = nullptr);
  TsFocusList(const TsFocusList&) = delete;
  TsFocusList& operator=(const TsFocusList&) = delete;
  // Clears the list; when the owner's current list is this one, the owner
  // has none afterwards.
  virtual ~TsFocusList();

  // Appends WIDGET; a widget not SKIPped points back to the list. The first
  // sensitive widget added to a list without current entry becomes current.
  virtual void addWidget(TsWidgetRec* widget, bool skip);
  // Takes WIDGET's entry out (nothing when it has none); the current entry
  // is then none when it was that one.
  virtual void removeWidget(TsWidgetRec* widget);
  // Deletes every entry; no current entry afterwards.
  virtual void clear();
  virtual bool isActive() const { return active != 0; }
  // Moves the focus by the server key CODE from the current entry: Tab,
  // Down, Right forward; Shift+Tab, Up, Left backward. Tab and Shift+Tab
  // go on in the parent list at the ends of a nested list; the arrows move
  // only among widgets of the current widget's parent. Nothing without a
  // current entry or for other codes.
  virtual void traverse(std::uint32_t code);
  // The first (last) field that takes the Tab focus gets it; true when a
  // field got it.
  virtual bool focusFirst();
  virtual bool focusLast();
  // WIDGET got the keyboard focus: its entry becomes current (none when it
  // has no entry) and the default-button looks follow. With NOTIFY the
  // owner's current list becomes this one (the previous one restores its
  // default buttons and reports its changes first) and the parent lists
  // make the tab frame that stands for this list current.
  virtual void setFocus(TsWidgetRec* widget, bool notify);
  // Sets or clears the change mark of WIDGET's entry.
  virtual void markChanged(TsWidgetRec* widget, bool value);
  // Reports every marked entry in list order (reportChange), clearing the
  // marks; with MARKLAST the last one reports with isLast true.
  virtual void flushChanged(bool markLast);
  // Every push button's default look back to its showAsDefault.
  virtual void restoreDefaultButtons();
  // The first push button whose showAsDefault is true, or null.
  virtual TsWidgetRec* findDefaultButton();
  // Activates the default button; false when there is none.
  virtual bool activateDefaultButton();

  // ---- Readers ----
  TsWidgetRec* ownerWidget() const;
  TsFocusEntry* firstEntry() const { return entries; }
  TsFocusEntry* currentEntry() const { return current; }
  // The current entry's widget (null: none, or being destroyed).
  TsWidgetRec* currentWidget() const { return current ? current->live() : nullptr; }
  // WIDGET's entry (the first when it has several), or null.
  TsFocusEntry* findEntry(const TsWidgetRec* widget) const;
  bool isChanged(const TsWidgetRec* widget) const;

  // ---- Fields ----
  TsFocusList* parentList;
  Boolean localOnly = 0;  // set while focusLast walks back inside this list
  Boolean active;
  TsObjectRef owner;
  TsFocusEntry* entries = nullptr;
  TsFocusEntry* current = nullptr;

 private:
  TsFocusEntry* last_ = nullptr;
  std::uint64_t nextId_ = 0;
  TsFocusEntry* entryWithId(std::uint64_t id) const;
  void unlink(TsFocusEntry* entry);
  void walk(std::uint32_t code, bool forward);
  void select(TsFocusEntry* entry, bool forward);
};

// Whether OBJECT's class is named NAME or derives from a class so named.
bool tsIsOfClassNamed(const TsObjectRec* object, TsQuark name);
bool tsIsPushButton(const TsObjectRec* object);  // "TsPushButtonClassRec"
bool tsIsTabFrame(const TsObjectRec* object);    // "TsTabFrameClassRec"
bool tsIsTextWidget(const TsObjectRec* object);  // "TsTextClassRec"
bool tsIsGridWidget(const TsObjectRec* object);  // "TsGridWidgetClassRec"
// A push button's showAsDefault resource (false for a class without it).
bool tsShowAsDefault(TsObjectRec* object);
