// The tool bar: buttons from the server's parallel lists, validated once,
// turned into a native bar when realized, with state entries applied to
// the native buttons whenever there is a window. In a pseudo window it is
// placed like the bar menu (bar mode); otherwise the main frame docks it.
#include "ts_toolbar.h"

#include <typeinfo>

#include "ts_barshow.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_error.h"
#include "ts_names.h"
#include "ts_notify.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Keeps a tool bar widget and its native window in step, with the native work going through a
// replaceable TsToolBarWindows. initialize makes the bitmaps and texts that createWindow later
// combines with the checked positions into records. State changes collect in states, which holds
// them until a window exists; windowCreated and setValues then push them out. Clicks return
// through callSelectCallback, and queryGeometry answers the parent from the native size or from an
// estimate.
constexpr const char kClass[] = "TsToolBarWidgetRec";
constexpr const char kSource[] = "toolbar";
constexpr int kUnrealizedButton = 31;  // the size an unrealized button is taken to have

TsToolBarWindows g_noWindows;
TsToolBarWindows* g_windows = &g_noWindows;
// Fetched on each use, so an install takes effect at the next call. Handles made through one
// implementation then go to the other, so install before any bar exists.
TsToolBarWindows& bars() { return TsToolBarWindows::instance(); }

std::u16string wideText(const std::string& xcs) {
  XcsCString s;
  s.SetXcsString(xcs.c_str());
  return s.text();
}

// The search begins with the object itself and gives null when no ancestor is a shell.
TsShellWidgetRec* shellOf(TsObjectRec* o) {
  while (o && !o->isShell()) o = o->parent;
  return dynamic_cast<TsShellWidgetRec*>(o);
}

// The list and state code only collects problems; they are reported here under the method name
// each one carries.
void reportAll(const std::vector<TsToolProblem>& problems) {
  for (const TsToolProblem& p : problems) tsReport(0, kClass, p.method, kSource, __LINE__, p.text);
}
}  // namespace

// ---- The windows that create nothing ----
void* TsToolBarWindows::makeBitmap(void* image, bool*) { return image; }
// Any non-null pointer serves as a placeholder, since freeBitmap here does nothing.
void* TsToolBarWindows::blankBitmap() { return this; }
void TsToolBarWindows::freeBitmap(void*) {}
// The null result leaves the widget unrealized, and createWindow reports it as a failed creation.
void* TsToolBarWindows::create(TsWidgetRec*, const TsToolBarCreate&,
                               const std::vector<TsToolRecord>&) {
  return nullptr;
}
void TsToolBarWindows::setTitle(void*, const std::u16string&) {}
void TsToolBarWindows::setButtonState(void*, std::uint32_t, std::uint32_t) {}
bool TsToolBarWindows::buttonState(void*, std::uint32_t, std::uint32_t*) { return false; }
std::uint32_t TsToolBarWindows::position(void*) { return 0; }
void TsToolBarWindows::show(void*, bool) {}
void TsToolBarWindows::moveTo(void*, int, int) {}
// False sends queryGeometry on to its estimate from the button count.
bool TsToolBarWindows::windowSize(void*, int*, int*) { return false; }
bool TsToolBarWindows::clientSize(void*, int*, int*) { return false; }
TsToolBarWindows& TsToolBarWindows::instance() { return *g_windows; }
// The pointer is not owned and must outlive its use; null brings back the windows that create
// nothing.
void TsToolBarWindows::install(TsToolBarWindows* windows) {
  g_windows = windows ? windows : &g_noWindows;
}

// ---- The widget ----
TsToolBarWidgetRec* TsToolBarWidgetRec::followed() const {
  // Null when no bar is followed, and also when the referenced object is not a tool bar.
  return dynamic_cast<TsToolBarWidgetRec*>(inLineRef.get());
}

void TsToolBarWidgetRec::createWindow(void* parentWindow) {
  // Invalid lists leave the widget without a window, and nothing more is reported here.
  if (lists.invalid()) return;
  std::vector<TsToolRecord> records(lists.positionCount());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TsToolPosition& p = lists.positions()[i];
    // Separators keep their slot, so record i stays position i.
    if (p.button == 0) continue;  // a separator keeps an all-zero record
    TsToolRecord& r = records[i];
    r.bitmap = i < bitmaps.size() ? bitmaps[i] : nullptr;
    // texts is indexed without a bounds check, so p.text may be set only for a position that has a
    // string.
    if (p.text) r.text = texts[i];
    // The blank bitmap goes only into the record, not into bitmaps, so destroy does not free it.
    if (!r.bitmap) r.bitmap = bars().blankBitmap();
    r.commandId = p.commandId;
    r.type = p.type;
  }
  TsToolBarCreate how;
  how.parent = parentWindow;
  how.barMode = barMode;
  how.textMode = lists.textMode();
  how.dockable = dockable;
  how.gravity = gravity;
  TsToolBarWidgetRec* follow = followed();
  // A followed bar without a window cannot be passed on; the new bar is then created as if it
  // followed none.
  how.followBar = follow && follow->isRealized() ? follow->nativeWindow : nullptr;
  how.buttonWidth = static_cast<std::int32_t>(maxWidth);
  nativeWindow = bars().create(this, how, records);
  if (!nativeWindow) tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
}

void TsToolBarWidgetRec::windowCreated() {
  // Creation may have failed. The base class is called either way, after title and states are in
  // place.
  if (isRealized()) {
    applyTitle();
    applyStateEntries();
  }
  TsWidgetRec::windowCreated();
}

void TsToolBarWidgetRec::applyTitle() {
  if (isRealized()) bars().setTitle(nativeWindow, wideText(titleText ? titleText : ""));
}

void TsToolBarWidgetRec::applyStateEntries() {
  // Returning before takePending leaves the entries waiting, so states set before the window
  // exists are not lost.
  if (!isRealized()) return;
  for (const TsToolStateEntry& e : states.takePending())
    bars().setButtonState(nativeWindow, e.button, e.state);
}

int TsToolBarWidgetRec::buttonStateOf(int button) {
  // A negative button becomes a huge unsigned number; the test for button >= 1 below rejects it
  // when there is no window.
  auto n = static_cast<std::uint32_t>(button);
  if (isRealized()) {
    std::uint32_t state = 0;
    // With a window the native bar is the authority. If it does not know the button, the stored
    // state is not consulted and the error below is reported.
    if (bars().buttonState(nativeWindow, n, &state)) return static_cast<int>(state);
  } else if (button >= 1 && n <= lists.buttonCount()) {
    return static_cast<int>(states.stateOf(n));
  }
  // Outside the bar: reported, and nothing is thrown to the caller.
  tsReport(0, kClass, "getButtonState()", kSource, __LINE__, "Button index out of range");
  return 0;
}

void TsToolBarWidgetRec::callSelectCallback(std::uint32_t commandId, std::uint32_t detail) {
  flushChanges(false);
  // Flushing can run code that destroys this widget, so nothing of it may be touched before this
  // check.
  if (!tsObjectIsLive(this)) return;
  if (TsShellWidgetRec* s = shellOf(this)) s->discardTypeAhead();
  // Command ids start at kIdBase; the callback gets the number relative to it, so kIdBase + 3
  // arrives as 3.
  TsNotifyData data{static_cast<std::int32_t>(commandId - tstool::kIdBase), detail};
  tsCallAll(selectCallback, &data);
}

void TsToolBarWidgetRec::map() { tsMapBar(this, bars()); }

void TsToolBarWidgetRec::hide(bool endChange) { tsHideBar(this, bars(), endChange, false); }

void TsToolBarWidgetRec::unmap() { hide(true); }
// The frame's change of its managed set restores the geometry saved here.
void TsToolBarWidgetRec::unmapIfRealized() { hide(false); }

int TsToolBarWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                      TsWidgetGeometry* preferred) {
  if (!barMode) {
    // Outside bar mode the main frame places the bar, so any geometry is accepted and none is
    // proposed.
    preferred->requestMode = 0;
    return kTsGeometryYes;
  }
  preferred->requestMode = TsWidgetGeometry::kX | TsWidgetGeometry::kY | TsWidgetGeometry::kWidth |
                           TsWidgetGeometry::kHeight;
  int w = 0, h = 0;
  TsToolBarWidgetRec* follow = followed();
  // When both bars have windows, the followed bar's client size is used, one pixel wider, in place
  // of this bar's own.
  if (isRealized() && follow && follow->isRealized() &&
      bars().clientSize(follow->nativeWindow, &w, &h)) {
    preferred->x = 0;
    preferred->y = 0;
    preferred->width = static_cast<std::uint32_t>(w + 1);
    preferred->height = static_cast<std::uint32_t>(h);
  } else if (isRealized() && bars().clientSize(nativeWindow, &w, &h)) {
    preferred->x = 0;
    preferred->y = 0;
    preferred->width = static_cast<std::uint32_t>(w);
    preferred->height = static_cast<std::uint32_t>(h);
  } else {
    // No native size is available yet, so it is estimated: 4 buttons give 124 x 31 in a row
    // (gravity 0 or 1) and 31 x 124 in a column.
    std::uint32_t n = lists.buttonCount();
    bool horizontal = gravity == 0 || gravity == 1;
    preferred->width = horizontal ? n * kUnrealizedButton : kUnrealizedButton;
    preferred->height = horizontal ? kUnrealizedButton : n * kUnrealizedButton;
    preferred->x = x;
    preferred->y = y;
    if (follow) {
      // After the followed bar, on its row.
      preferred->x = follow->x + static_cast<std::int32_t>(preferred->width) + 1;
      preferred->y = follow->y;
    }
  }
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  // Only sizes are compared, and a request naming just one dimension cannot get a yes. After that,
  // no means the bar already has its preferred size, and almost offers the preferred one.
  if ((intended->requestMode & both) == both && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

void TsToolBarClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsToolBarClassRec))) return;
  auto* w = static_cast<TsToolBarWidgetRec*>(newObject);
  // The parent alone decides the mode, here and once; createWindow and queryGeometry both depend
  // on it.
  w->barMode = w->parent && w->parent->isSubclassOf(&tsPseudoWindowClassRec);
  if (!w->barMode) w->width = w->height = 0;  // the frame docks the bar
  w->states.clear();
  w->inLineRef.reset(w->inLineWith);

  // The bitmaps, once.
  std::vector<bool> present;
  // A missing pointer array counts as no images, whatever its count says.
  std::uint32_t images = w->imageList.pointers ? w->imageList.count : 0;
  // One slot per image, null ones included, so bitmap indexes keep matching the other lists.
  w->bitmaps.assign(images, nullptr);
  present.assign(images, false);
  for (std::uint32_t i = 0; i < images; ++i) {
    void* image = w->imageList.pointers[i];
    if (!image) continue;
    bool failed = false;
    w->bitmaps[i] = bars().makeBitmap(image, &failed);
    if (failed || !w->bitmaps[i])
      tsReport(0, "TsToolBarWidgetRec", "saveBitmaps()", kSource, __LINE__,
               "createBitmap failed");
    // Follows the handle, not the failure flag: a reported failure that still returned a bitmap
    // counts as present.
    present[i] = w->bitmaps[i] != nullptr;
  }
  std::vector<std::string> strings =
      tsToolSplitStrings(static_cast<const char*>(w->stringArray.data), w->stringArray.count);
  w->texts.clear();
  // Empty strings keep their place too, as createWindow looks texts up by position.
  for (const std::string& s : strings) w->texts.push_back(s.empty() ? u"" : wideText(s));

  // From here the widget holds its own copies, which setValues and destroy free; the caller's
  // arrays are left alone.
  w->commandList = tsCopyLongArray(w->commandList);
  w->typeList = tsCopyLongArray(w->typeList);
  w->stateList = tsCopyLongArray(w->stateList);
  // Command states given at creation are dropped. Clearing the field also keeps destroy from
  // freeing an array the widget does not own.
  w->cmdStateList = {0, nullptr};
  w->titleText = tsDupString(w->titleText ? w->titleText : "");

  std::vector<TsToolProblem> problems;
  // Must follow the bitmap and string steps, whose results decide which positions can be built.
  w->lists.assign(present, strings, w->commandList.values, w->commandList.count,
                  w->typeList.values, w->typeList.count, &problems);
  reportAll(problems);
}

void TsToolBarClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsToolBarClassRec))) return;
  auto* w = static_cast<TsToolBarWidgetRec*>(object);
  w->states.clear();
  // Null slots stand for images that were absent or failed.
  for (void* b : w->bitmaps)
    if (b) bars().freeBitmap(b);
  w->bitmaps.clear();
  w->texts.clear();
  tsFreeLongArray(w->commandList);
  tsFreeLongArray(w->typeList);
  tsFreeLongArray(w->stateList);
  tsFreeLongArray(w->cmdStateList);
  tsFreeString(w->titleText);
  w->titleText = nullptr;
}

Boolean TsToolBarClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                     ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsToolBarClassRec))) return 0;
  auto* cur = static_cast<TsToolBarWidgetRec*>(current);
  auto* w = static_cast<TsToolBarWidgetRec*>(newObject);
  std::vector<TsToolProblem> problems;
  bool added = false;
  // Pointers are compared, not text, so equal text at a new address counts as a change. The new
  // value is copied before the old copy is freed.
  if (w->titleText != cur->titleText) {
    w->titleText = tsDupString(w->titleText ? w->titleText : "");
    tsFreeString(cur->titleText);
    cur->titleText = nullptr;
    w->applyTitle();
  }
  if (w->stateList.values != cur->stateList.values || w->stateList.count != cur->stateList.count) {
    w->stateList = tsCopyLongArray(w->stateList);
    tsFreeLongArray(cur->stateList);
    // Uses |= so that a later list which adds nothing does not hide entries added earlier in the
    // call.
    added |= w->states.updateAll(w->stateList.values, w->stateList.count,
                                 w->lists.commandCount(), &problems);
  }
  bool buttonChanged = w->button != cur->button;
  bool stateChanged = w->buttonState != cur->buttonState;
  if (buttonChanged && stateChanged) {
    added |= w->states.update(w->button, w->buttonState, w->lists.commandCount(), &problems);
    // Reset to values that mean no request, so repeating the same pair later is seen as a change.
    // Setting button 2 to state 1 twice works both times.
    w->button = 0;
    w->buttonState = 0xFFFFFFFF;
  } else if (buttonChanged || stateChanged) {
    problems.push_back({"setValues()", "DsNbuttonState and DsNbutton must be specified together"});
    // Half a pair is rolled back; left in place, it would pair up with the other half in a later
    // call.
    w->button = cur->button;
    w->buttonState = cur->buttonState;
  }
  if (w->cmdStateList.values != cur->cmdStateList.values ||
      w->cmdStateList.count != cur->cmdStateList.count) {
    // Copied and released like stateList, but matched to buttons through the command ids in lists.
    w->cmdStateList = tsCopyLongArray(w->cmdStateList);
    tsFreeLongArray(cur->cmdStateList);
    added |= w->states.applyCommandStates(w->cmdStateList.values, w->cmdStateList.count,
                                          w->lists, &problems);
  }
  if (w->inLineWith != cur->inLineWith) w->inLineRef.reset(w->inLineWith);
  reportAll(problems);
  // Every entry this call added is applied now, also when a command-state
  // list in the same call matched no button.
  if (added) w->applyStateEntries();
  return 1;
}

void TsToolBarClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsToolBarClassRec))) return;
  auto* w = static_cast<TsToolBarWidgetRec*>(object);
  TsQuark gravityName = tsQuark(TsN_gravity);
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name || tsQuark(args[i].name) != gravityName) continue;
    // A docked bar can be moved after creation, so the native position is read back at each query.
    // It is stored as well, and queryGeometry then uses the new value.
    if (w->isRealized()) w->gravity = bars().position(w->nativeWindow);
    // Writes 32 bits through the caller's address, which must have room for them; a null address
    // is skipped.
    if (auto* out = reinterpret_cast<std::uint32_t*>(args[i].value)) *out = w->gravity;
  }
}
