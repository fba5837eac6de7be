// The focus traversal list: entries, the walks by server key code, first
// and last field, the current entry with the default-button looks, change
// marks and their reports.
#include "ts_focus.h"

#include <vector>

namespace {
TsQuark classQuark(const char* name) { return tsQuark(name); }

// Whether the entry's widget may take part in a walk.
bool usable(const TsWidgetRec* w) { return w && w->isSensitive() && w->isRealized(); }

// Whether the entry's widget still exists (it may be being destroyed).
bool exists(const TsFocusEntry* e) {
  // Unlike live(), this still accepts a widget whose destruction has begun, so clear() can reset
  // its back pointer. The ref must agree as well, since the bare address alone does not prove that
  // it is still the same widget.
  return tsObjectIsLive(e->widget) && e->ref.refersTo(e->widget);
}
}  // namespace

// ---- Classes the list recognises ----
bool tsIsOfClassNamed(const TsObjectRec* object, TsQuark name) {
  if (!object) return false;
  // Climbs from the object's own class towards the root, so a derived class matches as soon as one
  // ancestor bears the name. A null object has already answered false, which lets the four tests
  // below take null.
  for (const TsObjectClassRec* c = object->objectClass; c; c = c->superclass())
    if (c->className() == name) return true;
  return false;
}

bool tsIsPushButton(const TsObjectRec* object) {
  // The quark is made on the first call and kept, so later calls only compare.
  static const TsQuark name = classQuark("TsPushButtonClassRec");
  return tsIsOfClassNamed(object, name);
}
bool tsIsTabFrame(const TsObjectRec* object) {
  static const TsQuark name = classQuark("TsTabFrameClassRec");
  return tsIsOfClassNamed(object, name);
}
bool tsIsTextWidget(const TsObjectRec* object) {
  static const TsQuark name = classQuark("TsTextClassRec");
  return tsIsOfClassNamed(object, name);
}
bool tsIsGridWidget(const TsObjectRec* object) {
  static const TsQuark name = classQuark("TsGridWidgetClassRec");
  return tsIsOfClassNamed(object, name);
}

bool tsShowAsDefault(TsObjectRec* object) {
  if (!object) return false;
  TsrmResource* r = object->objectClass->resourceMap().lookup(TsN_showAsDefault);
  // Only a Boolean resource of 1 to 8 bytes is fetched, because fetch() writes into the eight-byte
  // value below.
  if (!r || r->type != TsN_Boolean || r->size == 0 || r->size > sizeof(std::uint64_t)) return false;
  // Zeroed first: a one-byte resource fills only part of it, and the leftover bytes must not make
  // the result true.
  std::uint64_t value = 0;
  r->fetch(object, &value);
  return value != 0;
}

// ---- Entries ----
TsWidgetRec* TsFocusEntry::live() const { return static_cast<TsWidgetRec*>(ref.get()); }

TsFocusList::TsFocusList(TsWidgetRec* ownerShell, bool isActive, TsFocusList* parent)
    : parentList(parent), active(isActive ? 1 : 0), owner(ownerShell) {}

TsFocusList::~TsFocusList() {
  // Called from a destructor, this runs TsFocusList's own clear() even when the list was of a
  // derived class.
  clear();
  // The owner may have moved on to another list, for example one of a tab page; that record is
  // left alone.
  if (TsWidgetRec* o = ownerWidget(); o && o->shellFocusList() == this)
    o->setCurrentFocusList(nullptr);
}

TsWidgetRec* TsFocusList::ownerWidget() const { return static_cast<TsWidgetRec*>(owner.get()); }

TsFocusEntry* TsFocusList::findEntry(const TsWidgetRec* widget) const {
  if (!widget) return nullptr;
  // The address is compared first and then confirmed through the ref, so an entry left behind by a
  // vanished widget does not match a new one at the same address.
  for (TsFocusEntry* e = entries; e; e = e->next)
    if (e->widget == widget && e->ref.refersTo(widget)) return e;
  return nullptr;
}

TsFocusEntry* TsFocusList::entryWithId(std::uint64_t id) const {
  for (TsFocusEntry* e = entries; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

bool TsFocusList::isChanged(const TsWidgetRec* widget) const {
  TsFocusEntry* e = findEntry(widget);
  return e && e->changed;
}

void TsFocusList::addWidget(TsWidgetRec* widget, bool skip) {
  if (!widget) return;
  auto* e = new TsFocusEntry;
  e->widget = widget;
  e->ref.reset(widget);
  e->skip = skip ? 1 : 0;
  // Ids start at 1 and are not reused within a list, which leaves 0 free to mean "no entry" in
  // flushChanged().
  e->id = ++nextId_;
  e->previous = last_;
  if (last_)
    last_->next = e;
  else
    entries = e;
  last_ = e;
  // A skipped widget keeps pointing to the list where it is an ordinary field, as a tab frame does
  // when it heads a page's list.
  if (!skip) widget->setFocusList(this);
  // The skip flag is not asked here, so a sensitive tab frame heading a page's list becomes that
  // list's first current entry.
  if (!current && widget->isSensitive()) current = e;
}

void TsFocusList::unlink(TsFocusEntry* e) {
  if (e->previous)
    e->previous->next = e->next;
  else
    entries = e->next;
  if (e->next)
    e->next->previous = e->previous;
  else
    last_ = e->previous;
  // No neighbour takes over. Until setFocus(), focusFirst(), focusLast() or addWidget() names a
  // new current entry, traverse() does nothing.
  if (current == e) current = nullptr;
}

void TsFocusList::removeWidget(TsWidgetRec* widget) {
  TsFocusEntry* e = findEntry(widget);
  if (!e) return;
  unlink(e);
  // A widget added to another list since points there now.
  if (!e->skip && widget->focusList() == this) widget->setFocusList(nullptr);
  delete e;
}

void TsFocusList::clear() {
  // Takes the head afresh each round, because unlink() moves entries on to the next one before the
  // old head is deleted.
  while (TsFocusEntry* e = entries) {
    unlink(e);
    if (!e->skip && exists(e) && e->widget->focusList() == this) e->widget->setFocusList(nullptr);
    delete e;
  }
  current = nullptr;
}

// ---- Traversal ----
void TsFocusList::traverse(std::uint32_t code) {
  bool forward;
  switch (code) {
    case kTsTraverseTab:
    case kTsTraverseDown:
    case kTsTraverseRight:
      forward = true;
      break;
    case kTsTraverseUp:
    case kTsTraverseLeft:
    case kTsTraverseShiftTab:
      forward = false;
      break;
    default:
      return;
  }
  if (!current) return;
  TsDestroyHold hold;
  walk(code, forward);
}

void TsFocusList::walk(std::uint32_t code, bool forward) {
  TsFocusEntry* const start = current;
  // Null when the current widget is being destroyed or gone. Tab can still walk on from its entry,
  // but the arrows then find no field, having no parent to compare with.
  TsWidgetRec* const from = start->live();
  const bool tab = code == kTsTraverseTab || code == kTsTraverseShiftTab;
  // Equals the code only for Tab and Shift+Tab, so an arrow wraps round inside its own list
  // instead of leaving it.
  const std::uint32_t handOver = forward ? kTsTraverseTab : kTsTraverseShiftTab;
  TsFocusEntry* e = start;
  for (;;) {
    e = forward ? e->next : e->previous;
    if (!e) {
      // With a page list of frame, A, B and the focus on B, Tab runs off the end and goes on from
      // the parent list's own current entry. setFocus() with notify has put that on the tab frame,
      // so the walk resumes just after the frame.
      if (parentList && code == handOver && !localOnly) {
        parentList->traverse(code);
        return;
      }
      e = forward ? entries : last_;
    }
    TsWidgetRec* w = e->live();
    // The starting entry is reached again only after a full lap and need not be sensitive or
    // realized then; the others must be both.
    bool qualifies = w && (e == start || usable(w));
    bool taken = qualifies && (tab ? w->takesTabFocus() : from && w->parent == from->parent);
    if (taken) {
      // Backward onto a tab frame: the focus goes to the last field of its
      // selected page.
      if (!forward && !e->skip && tsIsTabFrame(w)) {
        if (TsFocusList* page = w->shellFocusList(); page && page != this) {
          page->focusLast();
          return;
        }
      }
      // The walk does not move current itself; that is left to setFocus().
      select(e, forward);
      return;
    }
    // One full lap without a taker ends the walk, so a list with no suitable field cannot loop for
    // ever.
    if (e == start) return;
  }
}

void TsFocusList::select(TsFocusEntry* entry, bool forward) {
  TsWidgetRec* w = entry->live();
  // An entry that is gone or insensitive passes the focus to the owner instead.
  if (!w || !w->isSensitive()) w = ownerWidget();
  if (!w) return;
  if (tsIsTextWidget(w)) w->setSelection(0, -1);
  w->setKeyboardFocus(true);
  // Asked after setKeyboardFocus(), since gaining the focus may set off the widget's destruction.
  // The callers of select() have a TsDestroyHold in place.
  if (!w->beingDestroyed && tsIsGridWidget(w)) w->takeFocus(forward);
}

bool TsFocusList::focusFirst() {
  TsDestroyHold hold;
  TsFocusEntry* found = nullptr;
  for (TsFocusEntry* e = entries; e && !found; e = e->next) {
    TsWidgetRec* w = e->live();
    // usable() must come before takesTabFocus(), as it also rejects the null that live() may give.
    if (e->skip || !usable(w) || !w->takesTabFocus()) continue;
    if (tsIsTabFrame(w))
      if (TsFocusList* page = w->shellFocusList(); page && page != this) return page->focusFirst();
    found = e;
  }
  // When no field takes the Tab focus, the first entry will do if it is usable, even a skipped
  // one.
  if (!found && entries && usable(entries->live())) found = entries;
  if (!found) {
    // Leaves a starting point for a later traverse(), or null in an empty list.
    current = entries;
    return false;
  }
  current = found;
  select(found, true);
  return true;
}

bool TsFocusList::focusLast() {
  TsDestroyHold hold;
  for (TsFocusEntry* e = last_; e; e = e->previous) {
    TsWidgetRec* w = e->live();
    // A tab frame that is an ordinary field is passed over, while the skipped frame heading a
    // page's list may still be chosen when nothing after it qualifies.
    if (!usable(w) || !w->takesTabFocus() || (!e->skip && tsIsTabFrame(w))) continue;
    select(e, false);
    return true;
  }
  current = entries;
  if (current) {
    // Backward from the first entry, kept inside this list: the walk goes
    // on at the last entry instead of handing over to the parent list.
    localOnly = 1;
    traverse(kTsTraverseShiftTab);
    localOnly = 0;
  }
  return false;
}

// ---- The current entry ----
void TsFocusList::setFocus(TsWidgetRec* widget, bool notify) {
  TsDestroyHold hold;
  TsFocusList* list = this;
  while (list) {
    // Found by showAsDefault, not by the present look, so it is the same button whichever one
    // looks default now.
    TsWidgetRec* d = list->findDefaultButton();
    if (TsWidgetRec* was = list->currentWidget()) {
      // Looks go off before one goes on. With OK as default and the focus on Cancel, moving to a
      // text field clears Cancel and lights OK; moving to Apply clears both and lights Apply. When
      // the widget is the default button itself, it is cleared and then lit again.
      if (tsIsPushButton(was)) was->setDefaultLook(false);
      if (was != widget && tsIsGridWidget(was)) was->windowLostFocus();
    }
    if (tsIsPushButton(widget)) {
      if (d) d->setDefaultLook(false);
      widget->setDefaultLook(true);
    } else if (d) {
      d->setDefaultLook(true);
    }
    list->current = list->findEntry(widget);
    // Without notify only this list changes; the owner's record and the parent lists stay as they
    // were.
    if (!notify) return;
    // The owner's record changes in the first round only; the later rounds, for the parent lists,
    // just update looks and current entries.
    if (list == this) {
      if (TsWidgetRec* o = ownerWidget()) {
        TsFocusList* other = o->shellFocusList();
        if (other && other != this) {
          other->restoreDefaultButtons();
          other->flushChanged(true);
        }
        o->setCurrentFocusList(this);
      }
    }
    // The tab frame that stands for this list becomes current in the
    // parent list, and so on up the nesting.
    TsFocusList* parent = list->parentList;
    TsWidgetRec* standIn = nullptr;
    if (parent)
      for (TsFocusEntry* e = list->entries; e; e = e->next)
        if (e->skip) {
          standIn = e->live();
          break;
        }
    if (!standIn) return;
    widget = standIn;
    // In the next round the tab frame plays the part of the focused widget, and as it is no push
    // button the parent's default button gets its look.
    list = parent;
  }
}

// ---- Change marks ----
void TsFocusList::markChanged(TsWidgetRec* widget, bool value) {
  if (TsFocusEntry* e = findEntry(widget)) e->changed = value ? 1 : 0;
}

void TsFocusList::flushChanged(bool markLast) {
  TsDestroyHold hold;
  // The marked entries as they are now, by id: a report may change the
  // list (remove, add, mark) and must not leave this walk on a deleted
  // entry or report one entry twice.
  std::vector<std::uint64_t> marked;
  for (TsFocusEntry* e = entries; e; e = e->next)
    if (e->changed) marked.push_back(e->id);
  // With ids 2, 5 and 7 marked, 7 reports as last. Without markLast this is 0, which matches no
  // id.
  const std::uint64_t lastId = markLast && !marked.empty() ? marked.back() : 0;
  for (std::uint64_t id : marked) {
    TsFocusEntry* e = entryWithId(id);
    if (!e || !e->changed) continue;
    // Cleared before the report, so a mark set again during the report is kept for the next flush.
    e->changed = 0;
    if (TsWidgetRec* w = e->live()) w->reportChange(id == lastId);
  }
}

// ---- Default buttons ----
void TsFocusList::restoreDefaultButtons() {
  TsDestroyHold hold;
  for (TsFocusEntry* e = entries; e; e = e->next)
    if (TsWidgetRec* w = e->live(); w && tsIsPushButton(w)) w->setDefaultLook(tsShowAsDefault(w));
}

TsWidgetRec* TsFocusList::findDefaultButton() {
  for (TsFocusEntry* e = entries; e; e = e->next)
    if (TsWidgetRec* w = e->live(); w && tsIsPushButton(w) && tsShowAsDefault(w)) return w;
  return nullptr;
}

bool TsFocusList::activateDefaultButton() {
  TsDestroyHold hold;
  TsWidgetRec* d = findDefaultButton();
  if (!d) return false;
  // True tells that a default button was found, not what its activation did.
  d->activate();
  return true;
}
