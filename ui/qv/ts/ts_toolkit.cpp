// The toolkit object: start-up, the locale step, the operations on objects,
// callbacks, converters, focus, event sources, events, messages and the
// services for single widget kinds.
#include "ts_toolkit.h"

#include <cstring>
#include <string>

#include "al_alloc.h"
#include "ts_error.h"
#include "ts_event.h"
#include "ts_names.h"
#include "ts_classes_views.h"
#include "ts_widget.h"

// The platform's side (ts_toolkit_win32.cpp, ts_toolkit_posix.cpp).
void tsReadNumericSeparators(char16_t decimal[5], char16_t thousands[5]);
void tsPlatformBell();

// The destructor sets this back to null when the object it points to goes away, so a caller may
// find it null again after start-up.
TsToolkit* tsToolkit = nullptr;

namespace {
constexpr const char kTag[] = "ui/qv/ts/ts_toolkit";
constexpr const char kClass[] = "TsToolkit";
constexpr const char kSource[] = "toolkit";

// Guards TsToolkitStart. It is not reset anywhere in this code, so start-up work runs at most once
// per process.
bool g_started = false;
bool g_localeSet = false;
// True when the next printError call opens a new message. It stays false between the pieces of one
// message, so a message built from several calls gets its context once.
bool g_messageStart = true;
// Own copies of the texts, so the caller of TsSetToolkitFontSettings may free its strings right
// after the call.
std::string g_fontSettings[10];
const TsMainWindowHooks* g_mainWindowHooks = nullptr;
// The buffer numericSeparators answers. It is shared by all calls, so a caller that needs the text
// beyond the next call has to copy it. It holds at most 9 bytes and the terminator.
char g_separators[10];

// The line number reported is the one inside this helper, the same for each caller. METHOD is what
// tells the reports apart.
void guardError(const char* method, const char* message) {
  tsReport(0, kClass, method, kSource, __LINE__, message);
}

// A 32-bit resource of OBJECT by name, or FALLBACK when its class has none.
std::int32_t readInt(TsObjectRec* object, TsQuark name, std::int32_t fallback) {
  TsrmResource* r = object->objectClass->resourceMap().lookup(name);
  // The size test has to come before the fetch, which writes into a buffer of eight bytes. A wider
  // resource counts as absent and gives FALLBACK.
  if (!r || r->size > sizeof(std::int64_t)) return fallback;
  unsigned char bytes[sizeof(std::int64_t)] = {};
  r->fetch(object, bytes);
  // One byte is read as unsigned and two bytes as signed: a stored 0xFF gives 255, a stored 0xFFFF
  // gives -1.
  if (r->size == 1) return bytes[0];
  if (r->size == 2) {
    std::int16_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  // Other sizes give their first four bytes. For an eight-byte resource on a little-endian machine
  // that is the low half: 0x100000005 gives 5.
  std::int32_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
void storeInt(TsObjectRec* object, TsQuark name, std::int32_t value) {
  // A class without the resource leaves the object as it was, and the caller is not told.
  if (TsrmResource* r = object->objectClass->resourceMap().lookup(name))
    r->storeArgument(object, value);
}

// Two tests in a row: the widget class must match KIND, and the object must also implement the
// interface OPS. The second is a run-time cast across the hierarchy, since the interface is not
// known from TsObjectRec. Null when either fails, so callers test the result before using it.
template <typename Ops>
Ops* guarded(TsObjectRec* object, TsGuardKind kind) {
  if (!tsPassesGuard(object, tsGuardClass(kind))) return nullptr;
  return dynamic_cast<Ops*>(object);
}
}  // namespace

// ---- Start-up ----
void TsSetToolkitFontSettings(const char* const texts[10]) {
  // A null table clears all ten entries, a null entry just its own. TsToolkitStart reads the
  // settings in its first call, so a change made afterwards does not reach the database through
  // it.
  for (int i = 0; i < 10; ++i) g_fontSettings[i] = texts && texts[i] ? texts[i] : "";
}

Boolean TsToolkitStart() {
  if (g_started) return 1;
  // Set before the work, so a call that comes back here during start-up returns at once instead of
  // loading the defaults twice.
  g_started = true;
  const char* texts[10];
  // These pointers borrow from g_fontSettings and hold only as long as those strings are
  // unchanged, which covers the call below.
  for (int i = 0; i < 10; ++i) texts[i] = g_fontSettings[i].c_str();
  TsrmDataBase::instance().loadDefaults(texts);
  // The result is dropped; the call is made for the set-up it brings.
  TsColorTable::instance();
  // A toolkit object that is already in place is kept.
  if (!tsToolkit) tsToolkit = new TsToolkit;
  return 1;
}

Boolean TsSetLocale() {
  // This branch is taken after a failed first call too: the locale step is not tried again, and
  // the answer is then true.
  if (g_localeSet) {
    TsDisplay::instance().refresh();
    return 1;
  }
  g_localeSet = true;
  // A failure here does not stop the start-up. The display and the default font sets are still set
  // up, in this order, and the failure shows in the result alone.
  bool ok = TsXcs::initialize();
  TsDisplay::instance().initialize();
  TsFontSetRec::createDefaultFontSets();
  return ok ? 1 : 0;
}

Boolean TsToolkitExists() { return tsToolkit != nullptr; }

// Just the pointer is kept, so the structure has to live until other hooks or null are installed.
void TsSetMainWindowHooks(const TsMainWindowHooks* hooks) { g_mainWindowHooks = hooks; }
const TsMainWindowHooks* TsGetMainWindowHooks() { return g_mainWindowHooks; }

TsToolkit::TsToolkit() = default;

TsToolkit::~TsToolkit() {
  // The test lets a second toolkit object be destroyed without taking the global one away. Once
  // the global one is gone, TsToolkitStart does not make another, because its started flag stays
  // set.
  if (tsToolkit == this) tsToolkit = nullptr;
}

// ---- Memory and life cycle ----
void* TsToolkit::allocate(Cardinal size) {
  // A request for 0 bytes is raised to 1, so the allocator is not asked for an empty block. The
  // block goes back through release, which names the same tag.
  return mal_malloc(static_cast<long>(size ? size : 1), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
}
void TsToolkit::release(void* block) {
  if (block) mal_free(block, kTag);
}
TsObjectRec* TsToolkit::createWidget(const char* name, TsObjectClassRec* classRec,
                                     TsObjectRec* parent, ArgList args, Cardinal count) {
  return tsCreateObject(name, classRec, parent, args, count);
}
TsObjectRec* TsToolkit::createShell(const char* name, TsObjectClassRec* classRec, ArgList args,
                                    Cardinal count) {
  return tsCreateShell(name, classRec, tsShellClass(), args, count);
}
void TsToolkit::destroyObject(TsObjectRec* object) { object->destroy(); }
void TsToolkit::setValues(TsObjectRec* object, ArgList args, Cardinal count) {
  object->setValues(args, count);
}
// The int result here, and that of the manage, unmanage, realize, unrealize, map and unmap
// operations below, is a constant 0. It says nothing about whether the operation had an effect.
int TsToolkit::getValues(TsObjectRec* object, ArgList args, Cardinal count) {
  object->getValues(args, count);
  return 0;
}
void TsToolkit::setSensitive(TsObjectRec* object, Boolean value) { object->setSensitive(value); }
int TsToolkit::manageChild(TsObjectRec* object) {
  object->manageChild();
  return 0;
}
// The operation list declares this as a virtual operation, so it needs a body even though it does
// nothing. Calling it does not manage the child; manageChild does.
void TsToolkit::manageChildNoOp(TsObjectRec*) {}
int TsToolkit::unmanageChild(TsObjectRec* object) {
  object->unmanageChild();
  return 0;
}
void TsToolkit::unmanageChildNoOp(TsObjectRec*) {}
int TsToolkit::realize(TsObjectRec* object) {
  object->topRealize();
  return 0;
}
int TsToolkit::unrealize(TsObjectRec* object) {
  object->topUnrealize();
  return 0;
}
int TsToolkit::map(TsObjectRec* object) {
  object->map();
  return 0;
}
int TsToolkit::unmap(TsObjectRec* object) {
  object->unmap();
  return 0;
}

// ---- Geometry and stacking ----
void TsToolkit::setPosition(TsObjectRec* object, int x, int y) { object->setPosition(x, y); }
void TsToolkit::setSize(TsObjectRec* object, Cardinal width, Cardinal height,
                        Cardinal borderWidth) {
  object->setSize(width, height, borderWidth);
}
// Works on local values so that either output pointer may be null. The y coordinate is also the
// result: if the point lands at 30, 45 in the shell, the answer is 45.
int TsToolkit::translateToShell(TsObjectRec* object, int x, int y, int* outX, int* outY) {
  int rx = 0, ry = 0;
  object->translateToShell(x, y, &rx, &ry);
  if (outX) *outX = rx;
  if (outY) *outY = ry;
  return ry;
}
void TsToolkit::reconfigureWithStacking(TsObjectRec* object, int x, int y, Cardinal width,
                                        Cardinal height, Cardinal borderWidth, int stackMode,
                                        TsObjectRec* sibling) {
  object->reconfigureWithStacking(x, y, width, height, borderWidth, stackMode, sibling);
}
void TsToolkit::lower(TsObjectRec* object) { object->lower(); }
void TsToolkit::raise(TsObjectRec* object) { object->raise(); }
void TsToolkit::circulateChildren(TsObjectRec* object, Boolean raiseLowest) {
  object->circulateChildren(raiseLowest != 0);
}
void TsToolkit::restackChildren(TsObjectRec** list, Cardinal count) {
  // The parent of the first entry does the restacking for the whole list. An empty list, a null
  // first entry or a first entry without a parent makes the call do nothing; the later entries are
  // passed on without a test here.
  if (!list || count == 0 || !list[0] || !list[0]->parent) return;
  list[0]->parent->restackChildren(list, count);
}
void TsToolkit::setTopmost(TsObjectRec* object, Boolean on) { object->setTopmost(on != 0); }
void TsToolkit::redraw(TsObjectRec* object) { object->redraw(); }
void TsToolkit::iconify(TsObjectRec* object) {
  // Iconifying is a resource change, so it takes the same path as any setValues call on the
  // object.
  TsArg arg{TsN_iconic, 1};
  object->setValues(&arg, 1);
}
void TsToolkit::commitPendingChanges(TsObjectRec* object) { object->commitPendingChanges(); }

// ---- Queries ----
const char* TsToolkit::objectName(TsObjectRec* object) { return object->name; }
TsObjectClassRec* TsToolkit::objectClass(TsObjectRec* object) { return object->objectClass; }
const char* TsToolkit::className(TsObjectRec* object) { return object->objectClass->className(); }
TsObjectRec* TsToolkit::parent(TsObjectRec* object) { return object->parent; }
Boolean TsToolkit::isManaged(TsObjectRec* object) { return object->isManaged() ? 1 : 0; }
Boolean TsToolkit::isRealized(TsObjectRec* object) { return object->isRealized() ? 1 : 0; }
Boolean TsToolkit::isShell(TsObjectRec* object) { return object->isShell() ? 1 : 0; }
Boolean TsToolkit::isSubclass(TsObjectRec* object, const TsObjectClassRec* classRec) {
  return tsPassesGuard(object, classRec) ? 1 : 0;
}
Boolean TsToolkit::isComposite(TsObjectRec* object) { return object->isComposite() ? 1 : 0; }

// ---- Callbacks, converters, focus ----
TsCallbackList* TsToolkit::addCallback(TsObjectRec* object, const char* name,
                                       TsCallbackProc procedure, TsPointer clientData) {
  // An object without a callback list of this name gives null, and nothing is allocated. Otherwise
  // the new entry is handed to the list. The result is the list and not a handle for the entry, so
  // removeCallback has to be given the same object, name, procedure and client data again.
  TsCallbackList* list = object->getCallbackList(tsQuark(name));
  if (!list) return nullptr;
  tsAddToList(list, new TsFunctionCallback(object, procedure, clientData));
  return list;
}
Boolean TsToolkit::removeCallback(TsObjectRec* object, const char* name, TsCallbackProc procedure,
                                  TsPointer clientData) {
  // A temporary entry that serves as the pattern to compare with. The answer is 1 only if the list
  // exists and an entry was removed from it.
  TsFunctionCallback pattern(object, procedure, clientData);
  TsCallbackList* list = object->getCallbackList(tsQuark(name));
  return list && tsRemoveFromList(list, pattern) ? 1 : 0;
}
void TsToolkit::addConverter(const char* from, const char* to, TsrmConverterProc converter,
                             const TsrmValue* args, Cardinal count, Boolean cache) {
  typeBase().addConverter(tsQuark(from), tsQuark(to), converter, args, count, cache != 0);
}
Boolean TsToolkit::isSensitive(TsObjectRec* object) { return object->isSensitive() ? 1 : 0; }
void TsToolkit::setKeyboardFocus(TsObjectRec* object) { object->setKeyboardFocus(true); }

// ---- Event sources ----
TsWorkProcId TsToolkit::addWorkProc(TsWorkProc procedure, TsPointer clientData) {
  // The id is the address of the new entry itself. It is given up through removeWorkProc; addInput
  // and removeInput pair up in the same way.
  return new TsWorkProcs(procedure, clientData);
}
void TsToolkit::removeWorkProc(TsWorkProcId id) { TsWorkProcs::remove(id); }
TsTimeOutId TsToolkit::addTimeOut(unsigned long interval, TsTimerCallbackProc procedure,
                                  TsPointer clientData) {
  return TsTimeOut::create(interval, procedure, clientData);
}
void TsToolkit::removeTimeOut(TsTimeOutId id) { TsTimeOut::remove(id); }
TsInputId TsToolkit::addInput(std::int32_t source, std::int32_t condition,
                              TsInputCallbackProc procedure, TsPointer clientData) {
  return new TsInputIdRec(source, condition, procedure, clientData);
}
void TsToolkit::removeInput(TsInputId id) { TsInputIdRec::remove(id); }
TsInputDispatchProc TsToolkit::inputDispatcher(TsInputId id) {
  // The registration test must come first, because ID is a pointer that may belong to an input
  // already removed. Such an id gets the general dispatcher and is not dereferenced.
  return TsInputIdRec::isRegistered(id) ? id->dispatcher() : tsDispatchInput;
}

// ---- Environment and messages ----
int TsToolkit::displayKind() { return 4; }

const char* TsToolkit::numericSeparators() {
  char16_t decimal[5] = {}, thousands[5] = {};
  tsReadNumericSeparators(decimal, thousands);
  // Caps each text at four characters even if the platform filled all five places. The two are
  // then joined without a mark between them: a decimal comma and a thousands point give ",.".
  decimal[4] = thousands[4] = 0;
  XcsCString joined(std::u16string(decimal) + std::u16string(thousands));
  // Wipes the answer of the previous call, so that no remains of a longer text follow a shorter
  // one.
  std::memset(g_separators, 0, sizeof g_separators);
  // The conversion keeps the buffer terminated: a full buffer or a cut
  // character loses its last byte, a failure empties it, a character
  // without an internal form is reported.
  joined.GetXcsString(g_separators, sizeof g_separators);
  g_separators[sizeof g_separators - 1] = 0;
  return g_separators;
}

void TsToolkit::bell() { tsPlatformBell(); }

// Builds one message from any number of calls. The first piece sets the context from KIND, later
// pieces add text whatever their KIND, and a piece ending in a newline closes the message and
// flushes it. "disk " followed by "full\n" is thus one report with one context.
void TsToolkit::printError(int kind, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  if (g_messageStart) {
    g_messageStart = false;
    int recordKind = -1;
    if (kind == 1)
      recordKind = 2;
    else if (kind == 2)
      recordKind = 1;
    else if (kind == 3 || kind == 4)
      recordKind = 0;
    // A kind outside 1 to 4 sets no context, but the message still counts as begun.
    if (recordKind >= 0)
      e.setContext(recordKind, kClass, "printError(int , int , ConstString )", kSource, __LINE__);
  }
  if (!text) text = "";
  std::size_t n = std::strlen(text);
  // While the stream is busy the text is dropped, not kept for later. The newline test below still
  // runs, so the message start is tracked either way.
  if (!e.busy()) {
    std::string piece;
    // Each newline becomes a line break and a tab, which indents the lines that follow: "a\nb" is
    // written as a, line break, tab, b.
    for (std::size_t i = 0; i < n; ++i) {
      if (text[i] == '\n')
        piece += "\r\n\t";
      else
        piece += text[i];
    }
    e << piece.c_str();
  }
  // Looks at the caller's text, because the converted piece ends in a tab where the text ended in
  // a newline. The length test keeps an empty text from being read before its start.
  if (n > 0 && text[n - 1] == '\n') {
    e.flush();
    g_messageStart = true;
  }
}

// ---- Event queries ----
std::int32_t TsToolkit::eventType(const TsEventRec* e) {
  // EVENT must not be null: none of the event queries tests it.
  return static_cast<std::int32_t>(e->kind);
}
std::int32_t TsToolkit::eventSerial(const TsEventRec* e) {
  return static_cast<std::int32_t>(e->serial);
}
Boolean TsToolkit::eventIsSent(const TsEventRec* e) { return e->inSendMessage; }
TsWidgetRec* TsToolkit::eventWidget(const TsEventRec* e) { return e->widget; }
// Asks the event for the widget of its window, whereas eventWidget gives the stored widget field
// as it is.
TsWidgetRec* TsToolkit::eventWindow(const TsEventRec* e) { return e->windowWidget(); }
std::int32_t TsToolkit::eventTime(const TsEventRec* e) {
  // The result is signed, so a time of 0x80000000 comes out as -2147483648. Order two times by
  // their difference and not by their size.
  return static_cast<std::int32_t>(e->time());
}
std::int32_t TsToolkit::eventX(const TsEventRec* e) { return e->x(); }
std::int32_t TsToolkit::eventY(const TsEventRec* e) { return e->y(); }
std::int32_t TsToolkit::eventReservedA(const TsEventRec* e) { return e->reserved1(); }
std::int32_t TsToolkit::eventReservedB(const TsEventRec* e) { return e->reserved2(); }
std::int32_t TsToolkit::eventReservedC(const TsEventRec* e) { return e->reserved3(); }
std::int32_t TsToolkit::eventScreenX(const TsEventRec* e) { return e->rootX(); }
std::int32_t TsToolkit::eventScreenY(const TsEventRec* e) { return e->rootY(); }
std::int32_t TsToolkit::eventState(const TsEventRec* e) {
  return static_cast<std::int32_t>(e->state());
}
std::int32_t TsToolkit::eventButton(const TsEventRec* e) {
  return static_cast<std::int32_t>(e->button());
}
Boolean TsToolkit::eventIsHint(const TsEventRec* e) { return e->isHint() ? 1 : 0; }
std::int32_t TsToolkit::eventServerKeyCode(const TsEventRec* e) {
  return static_cast<std::int32_t>(e->serverKeyCode());
}
std::int32_t TsToolkit::eventReservedD(const TsEventRec* e) { return e->reserved4(); }

// ---- Services for single widget kinds ----
void TsToolkit::widgetNoOp(TsObjectRec*) {}

void TsToolkit::menuApplyItemStates(TsObjectRec* menu, int, const std::int32_t* pairs,
                                    int pairCount, Boolean refresh) {
  // A widget of another class is passed over without a report, unlike in the tool bar, status bar,
  // file and clipboard services below. The second argument has no effect.
  if (auto* ops = guarded<TsBarMenuOps>(menu, TsGuardKind::kMenuBar))
    ops->applyItemStates(pairs, pairCount, refresh);
}

void TsToolkit::menuInsertData(TsObjectRec* menu, const void* data, int a, int b, int c, int d) {
  if (auto* ops = guarded<TsBarMenuOps>(menu, TsGuardKind::kMenuBar))
    ops->insertMenuData(data, a, b, c, d);
}

int TsToolkit::toolBarGetButtonState(TsObjectRec* toolBar, int button) {
  if (!tsPassesGuard(toolBar, tsGuardClass(TsGuardKind::kToolBar))) {
    guardError("toolBarGetButtonState", "Non Toolbar widget passed");
    return 0;
  }
  // The interface is asked first, and the widget record is the second way to the same answer. A
  // bar that offers neither gives 0, the same value as after a failed guard, so 0 alone does not
  // tell the cases apart.
  if (auto* ops = dynamic_cast<TsToolBarOps*>(toolBar)) return ops->getButtonState(button);
  auto* bar = dynamic_cast<TsToolBarWidgetRec*>(toolBar);
  return bar ? bar->buttonStateOf(button) : 0;
}

const char* TsToolkit::statusBarGetText(TsObjectRec* statusBar, int pane) {
  if (!tsPassesGuard(statusBar, tsGuardClass(TsGuardKind::kStatusBar))) {
    guardError("statusBarGetText", "Non statusbar widget passed");
    return nullptr;
  }
  auto* ops = dynamic_cast<TsStatusBarOps*>(statusBar);
  // Null also when the widget passes the guard but does not offer the interface, so callers have
  // to test for it.
  return ops ? ops->getStatusText(pane) : nullptr;
}

Boolean TsToolkit::showFileDialog(TsObjectRec* fileObject) {
  if (!tsPassesGuard(fileObject, tsGuardClass(TsGuardKind::kFileObject))) {
    guardError("showFileDialog", "Non file widget passed");
    return 0;
  }
  // Type 3 answers true without showing anything and type 2 asks for a directory. Everything else,
  // including the 0 of a class without this resource, opens the file dialog.
  int type = readInt(fileObject, TsN_dialogType, 0);
  if (type == 3) return 1;
  auto* ops = dynamic_cast<TsFileObjectOps*>(fileObject);
  if (!ops) return 0;
  return type == 2 ? ops->showDirectoryDialog() : ops->showFileDialog();
}

void TsToolkit::clipboardTransfer(TsObjectRec* clipboard, int format, int action) {
  if (!tsPassesGuard(clipboard, tsGuardClass(TsGuardKind::kClipboardObject))) {
    guardError("clipboardTransfer", "Non clipboard widget passed");
    return;
  }
  // Both values are stored before the transfer, which takes no arguments and so gets neither from
  // this call directly. Only action 6 with a format other than 0 starts it; other combinations
  // just leave the two values in the object.
  storeInt(clipboard, TsN_format, format);
  storeInt(clipboard, TsN_action, action);
  if (action == 6 && format != 0)
    if (auto* ops = dynamic_cast<TsClipboardObjectOps*>(clipboard)) ops->transferFromWinClipboard();
}

Cardinal TsToolkit::getSize(TsObjectRec* clipboard) {
  if (!tsPassesGuard(clipboard, tsGuardClass(TsGuardKind::kClipboardObject))) {
    guardError("getSize", "Non clipboard widget passed");
    return 0;
  }
  // A class without a size resource answers 0, as a wrong widget does, though only the latter is
  // reported.
  return static_cast<Cardinal>(readInt(clipboard, TsN_size, 0));
}

int TsToolkit::getError(TsObjectRec* clipboard) {
  if (!tsPassesGuard(clipboard, tsGuardClass(TsGuardKind::kClipboardObject))) {
    guardError("getError", "Non clipboard widget passed");
    return 0;
  }
  // 0 also stands for a class without an error resource.
  return readInt(clipboard, TsN_error, 0);
}

// ---- Text widget ----
void TsToolkit::textSetSelection(TsObjectRec* widget, int first, int last) {
  if (auto* ops = guarded<TsTextWidgetOps>(widget, TsGuardKind::kText))
    ops->setSelection(first, last);
}

Boolean TsToolkit::textIsMultiLine(TsObjectRec* widget) {
  if (!tsPassesGuard(widget, tsGuardClass(TsGuardKind::kText))) return 0;
  // Brings any non-zero value down to 1. A widget of another class answers 0 without a report.
  return readInt(widget, TsN_multiLine, 0) ? 1 : 0;
}
