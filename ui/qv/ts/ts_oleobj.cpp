// The OLE object base and the automation object: the notification window
// through which other threads reach the GUI thread, and the bridge between
// an automation client's thread and the server session (ts_oleobj.h).
#include "ts_oleobj.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>

#include "ts_calldata.h"
#include "ts_callback.h"
#include "ts_classes_objects.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {

// Either pointer may be null, and each use below tests for that first. Nothing here frees them, so
// whoever installs a layer keeps owning it.
TsOleNativeLayer* gLayer = nullptr;
TsOleServerNative* gServerNative = nullptr;

// These two reasons make the automation object update its text fields before the callbacks run;
// other reasons go straight to the callbacks.
constexpr int kReasonReleased = 11;
constexpr int kReasonCall = 12;

std::string toXcs(const std::u16string& text) {
  if (text.empty()) return std::string();
  XcsCString wide(text);
  // Four bytes are set aside for each UTF-16 unit, and one for the NUL, then the string is cut at
  // the first NUL: "ab" starts with 9 bytes and ends with 2.
  std::string out(text.size() * 4 + 1, '\0');
  wide.GetXcsString(&out[0], out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// A byte block of LENGTH bytes and a NUL behind them, freed by freeBlock.
void* newBlock(const void* bytes, std::size_t length) {
  // The extra byte lets the block be read as a C string as well. It comes from malloc because
  // freeBlock gives it back with free.
  auto* block = static_cast<char*>(std::malloc(length + 1));
  if (!block) return nullptr;
  if (length) std::memcpy(block, bytes, length);
  block[length] = '\0';
  return block;
}

// Pointer and count are cleared together, so a second call on the same block frees null, which
// does nothing.
void freeBlock(TsCountedData* d) {
  std::free(d->data);
  d->data = nullptr;
  d->count = 0;
}

bool names(ArgList args, Cardinal count, const char* name) {
  for (Cardinal i = 0; i < count; ++i)
    if (args[i].name && std::strcmp(args[i].name, name) == 0) return true;
  return false;
}

// The old text is freed before the new one is copied, so TEXT must not depend on the field; a
// std::string holds its own bytes.
void setText(char** field, const std::string& text) {
  tsFreeString(*field);
  *field = tsDupString(text.c_str());
}

// "functionCallVoid": the call text as bytes, the NUL counted.
void setCallVoid(TsOleAutomationRec* a) {
  freeBlock(&a->functionCallVoid);
  const char* text = a->functionCall ? a->functionCall : "";
  // "Go" gives a count of 3 and an empty call a count of 1. When the memory is not there, the
  // count stays at the 0 freeBlock left.
  const std::size_t n = std::strlen(text);
  a->functionCallVoid.data = newBlock(text, n);
  if (a->functionCallVoid.data) a->functionCallVoid.count = static_cast<std::uint32_t>(n + 1);
}

}  // namespace

void tsSetOleNativeLayer(TsOleNativeLayer* layer) { gLayer = layer; }
TsOleNativeLayer* tsOleNativeLayer() { return gLayer; }
void tsSetOleServerNative(TsOleServerNative* native) { gServerNative = native; }
TsOleServerNative* tsOleServerNative() { return gServerNative; }

// ---- The call record ------------------------------------------------------------

void TsOleCallState::setDllName(const std::u16string& name) {
  // A new text closes the open call, so an answer that comes between this and the next openCall is
  // stored but signals nobody.
  std::lock_guard<std::mutex> hold(lock_);
  dllName_ = name;
  open_ = false;
}

void TsOleCallState::setFunctionCall(const std::u16string& call) {
  std::lock_guard<std::mutex> hold(lock_);
  functionCall_ = call;
  open_ = false;
}

std::u16string TsOleCallState::functionCall() {
  // The getters return copies made under the lock, so the other thread may replace the texts while
  // the caller still uses its own.
  std::lock_guard<std::mutex> hold(lock_);
  return functionCall_;
}

std::string TsOleCallState::returnString() {
  std::lock_guard<std::mutex> hold(lock_);
  return returnString_;
}

std::string TsOleCallState::returnCall() {
  std::lock_guard<std::mutex> hold(lock_);
  // Going through c_str() cuts the copy at the first NUL: stored bytes a, b, NUL, c answer "ab",
  // while the record keeps all four.
  return std::string(returnCall_.c_str());
}

std::int32_t TsOleCallState::error() {
  std::lock_guard<std::mutex> hold(lock_);
  return error_;
}

bool TsOleCallState::binaryMode() {
  std::lock_guard<std::mutex> hold(lock_);
  return binary_;
}

void TsOleCallState::setBinaryMode(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  binary_ = on;
}

std::uint32_t TsOleCallState::openCall(std::u16string* dllName, std::u16string* functionCall) {
  std::lock_guard<std::mutex> hold(lock_);
  *dllName = dllName_;
  *functionCall = functionCall_;
  // The texts are copied and the call opened under one lock, so a text set by the other thread
  // falls wholly before or wholly after. The number is raised before it is answered: the first
  // call is 1, and 0 means none was opened yet.
  open_ = true;
  return ++number_;
}

// The caller must hold the lock already: a std::mutex cannot be taken twice by one thread, so this
// takes none. A null string is stored as empty, and null bytes count as length 0 whatever LENGTH
// says.
void TsOleCallState::storeResults(const char* returnString, const void* returnCall,
                                  std::size_t length) {
  returnString_ = returnString ? returnString : "";
  returnCall_.assign(static_cast<const char*>(returnCall), returnCall ? length : 0);
}

bool TsOleCallState::answer(const char* returnString, const void* returnCall,
                            std::size_t returnCallLength, std::int32_t error, bool namesError) {
  std::lock_guard<std::mutex> hold(lock_);
  storeResults(returnString, returnCall, returnCallLength);
  // Without a named error the results are kept, but the call stays open and the error stays as it
  // was.
  if (!namesError) return false;
  error_ = error;
  // The flag is read before it is cleared, so one call is completed at most once: a second answer
  // replaces the results and the error but returns false.
  const bool completes = open_;
  open_ = false;
  return completes;
}

// The error and the open flag are left alone, so a waiting call goes on waiting while the server
// sets its results one by one.
void TsOleCallState::keepResults(const char* returnString, const void* returnCall,
                                 std::size_t returnCallLength) {
  std::lock_guard<std::mutex> hold(lock_);
  storeResults(returnString, returnCall, returnCallLength);
}

// The results and the error stay, so they can still be read after the release.
void TsOleCallState::clearTexts() {
  std::lock_guard<std::mutex> hold(lock_);
  dllName_.clear();
  functionCall_.clear();
}

void TsOleCallState::end() {
  std::lock_guard<std::mutex> hold(lock_);
  // The closed flag makes a later answer() return false, so nothing is signalled for an object
  // that is going.
  error_ = kTsOleBridgeGone;
  open_ = false;
}

std::uint32_t TsOleCallState::callNumber() {
  std::lock_guard<std::mutex> hold(lock_);
  return number_;
}

bool TsOleCallState::callOpen() {
  std::lock_guard<std::mutex> hold(lock_);
  return open_;
}

// ---- The OLE object base -------------------------------------------------------

void TsOleObjectRec::notify(int reason) {
  TsOleCallData data{reason, 0, 0, 0};
  tsCallAll(callback, &data);
}

void TsOleObjectClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsOleObjectClassRec))) return;
  auto* o = static_cast<TsOleObjectRec*>(newObject);
  // The automation and class factory initializers test this window before they start a thread or
  // attach factories, so this step has to run before theirs. Without a native layer the field is
  // left as it came.
  if (gLayer) o->notifyWindow = gLayer->createNotifyWindow(o);
}

void TsOleObjectClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsOleObjectClassRec))) return;
  auto* o = static_cast<TsOleObjectRec*>(object);
  // The class factory's destroy still hands this window to detachClassFactories, so it has to run
  // before this step ends the window.
  if (o->notifyWindow && gLayer) gLayer->destroyNotifyWindow(o->notifyWindow);
  o->notifyWindow = nullptr;
}

Boolean TsOleObjectClassRec::setValues(TsObjectRec*, TsObjectRec*, TsObjectRec*, ArgList,
                                       Cardinal) {
  return 0;
}

// ---- The automation object ------------------------------------------------------

void TsOleAutomationRec::notify(int why) {
  // The reason is stored before the callbacks run, so they can read it from the record as well as
  // from the call data.
  reason = why;
  // The texts move from the shared call record into the object's own fields, where the server
  // reads them. The call is opened before the callbacks run, so an answer the server gives from
  // inside a callback already completes it.
  if (why == kReasonCall && callState) {
    std::u16string library, call;
    callState->openCall(&library, &call);
    setText(&dllName, toXcs(library));
    setText(&functionCall, toXcs(call));
    // This reads functionCall, so it has to follow the line that sets it.
    setCallVoid(this);
  } else if (why == kReasonReleased) {
    // The shared record is emptied as well as the fields; functionCallVoid then becomes a single
    // NUL with a count of 1.
    if (callState) callState->clearTexts();
    setText(&dllName, std::string());
    setText(&functionCall, std::string());
    setCallVoid(this);
  }
  TsOleCallData data{why, 0, 0, 0};
  // Each notification goes to one list, not both: with extendedEvents on, the callback list hears
  // nothing from here.
  tsCallAll(extendedEvents ? extEventCallback : callback, &data);
}

void TsOleAutomationClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList,
                                         Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsOleAutomationClassRec))) return;
  auto* a = static_cast<TsOleAutomationRec*>(newObject);
  // Values given at the creation are the server's: the object keeps copies.
  a->dllName = a->dllName ? tsDupString(a->dllName) : nullptr;
  a->functionCall = a->functionCall ? tsDupString(a->functionCall) : nullptr;
  a->returnString = a->returnString ? tsDupString(a->returnString) : nullptr;
  a->functionCallVoid = {};
  // The given pointer still belongs to the server. It is set aside and the field emptied first, so
  // a failed copy or an early return cannot leave destroy freeing the server's memory.
  const TsCountedData given = a->returnCall;
  a->returnCall = {};
  // The native layer may have made the record with the window already.
  if (!a->callState) a->callState = new (std::nothrow) TsOleCallState();
  // Without a call record no thread is started; the texts are owned copies by now, so destroy can
  // still free them.
  if (!a->callState) return;
  if (given.data && given.count) {
    a->returnCall.data = newBlock(given.data, given.count);
    // The stored count includes the added NUL: 5 bytes given are held as 6, and the call below
    // passes 5 on again.
    if (a->returnCall.data) a->returnCall.count = given.count + 1;
  }
  a->callState->keepResults(a->returnString, a->returnCall.data,
                            a->returnCall.count ? a->returnCall.count - 1 : 0);
  a->callState->setBinaryMode(a->binaryMode != 0);
  // The thread starts last, so its first reads of the call record already find the initial results
  // and the binary mode.
  if (gLayer && a->notifyWindow) a->workerThread = gLayer->startAutomationThread(a);
}

Boolean TsOleAutomationClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                           TsObjectRec* newObject, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsOleAutomationClassRec))) return 0;
  auto* cur = static_cast<TsOleAutomationRec*>(current);
  auto* a = static_cast<TsOleAutomationRec*>(newObject);
  // The call texts are the automation thread's: the server does not set them.
  a->dllName = cur->dllName;
  // The pointers are taken back from the current record, not copied, so one block stays behind
  // each field and destroy frees it once.
  a->functionCall = cur->functionCall;
  a->functionCallVoid = cur->functionCallVoid;
  // Pointers are compared, not texts: the same pointer means the server left the value alone. The
  // copy is made before the old text is freed, because the new value may point into it.
  if (a->returnString != cur->returnString) {
    char* copy = a->returnString ? tsDupString(a->returnString) : nullptr;
    tsFreeString(cur->returnString);
    cur->returnString = nullptr;
    a->returnString = copy;
  }
  if (a->returnCall.data != cur->returnCall.data || a->returnCall.count != cur->returnCall.count) {
    const TsCountedData given = a->returnCall;
    TsCountedData held = cur->returnCall;
    freeBlock(&held);
    cur->returnCall = {};
    a->returnCall = {};
    // The count is raised by one for the NUL, and the largest 32-bit count would wrap to 0, so
    // such a value leaves the result empty.
    if (given.data && given.count && given.count < 0xFFFFFFFFu) {
      a->returnCall.data = newBlock(given.data, given.count);
      if (a->returnCall.data) a->returnCall.count = given.count + 1;
    }
  }
  if (!a->callState) return 0;
  if (a->binaryMode != cur->binaryMode) a->callState->setBinaryMode(a->binaryMode != 0);
  // The NUL is taken off again, so a count of 6 passes 5 bytes on; 0 is kept apart because 0 - 1
  // would wrap to a huge length.
  const std::size_t length = a->returnCall.count ? a->returnCall.count - 1 : 0;
  // The argument list decides, not a comparison of values: a server that answers two calls in a
  // row with error 0 changes nothing the second time, yet that call must complete too.
  if (names(args, count, "error")) {
    // The results are the call record's before its caller wakes.
    if (a->callState->answer(a->returnString, a->returnCall.data, length, a->error, true) &&
        gLayer && a->workerThread)
      gLayer->signalCall(a->workerThread);
  } else {
    a->callState->keepResults(a->returnString, a->returnCall.data, length);
  }
  return 0;
}

void TsOleAutomationClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsOleAutomationClassRec))) return;
  auto* a = static_cast<TsOleAutomationRec*>(object);
  tsFreeString(a->dllName);
  tsFreeString(a->functionCall);
  tsFreeString(a->returnString);
  a->dllName = a->functionCall = a->returnString = nullptr;
  freeBlock(&a->functionCallVoid);
  freeBlock(&a->returnCall);
  a->error = kTsOleBridgeGone;
  // This comes before the thread is ended, because ending it wakes a waiting call, which must find
  // the error in place.
  if (a->callState) a->callState->end();
  // The thread is cut off before the record goes: a woken caller reads -11
  // from the record, never from freed fields.
  if (a->workerThread && gLayer) gLayer->endAutomationThread(a->workerThread);
  a->workerThread = nullptr;
  // The delete waits until endAutomationThread has returned; until then the thread may still take
  // the record's lock.
  delete a->callState;
  a->callState = nullptr;
}

// ---- The class factory object ----------------------------------------------------

void TsOleClassFactoryClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList,
                                           Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsOleClassFactoryClassRec))) return;
  auto* f = static_cast<TsOleClassFactoryRec*>(newObject);
  // A missing id becomes an owned empty string, so destroy treats both fields alike.
  f->classId = tsDupString(f->classId ? f->classId : "");
  f->progId = tsDupString(f->progId ? f->progId : "");
  // A creation already waiting for a server goes on now (reason 1 on this
  // object's callback list asks the server for the automation object).
  if (gLayer && f->notifyWindow) gLayer->attachClassFactories(f->notifyWindow);
}

void TsOleClassFactoryClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsOleClassFactoryClassRec))) return;
  auto* f = static_cast<TsOleClassFactoryRec*>(object);
  // The factories no longer send their requests to a window about to go.
  if (gLayer && f->notifyWindow) gLayer->detachClassFactories(f->notifyWindow);
  tsFreeString(f->classId);
  tsFreeString(f->progId);
  f->classId = f->progId = nullptr;
}

// ---- The OLE server object -------------------------------------------------------

namespace {

// A missing text stays null here, unlike the class factory's ids.
char* copyText(const char* text) { return text ? tsDupString(text) : nullptr; }

// An owned copy of COUNT bytes (native data) or COUNT pointers (the object
// list); none for no bytes, or when the memory is not there.
TsCountedData copyBlock(const TsCountedData& given, std::size_t unit) {
  TsCountedData out{};
  if (!given.data || given.count == 0) return out;
  const std::size_t bytes = static_cast<std::size_t>(given.count) * unit;
  // Dividing back finds a product that wrapped: with 32-bit sizes, 0x40000001 pointers of 4 bytes
  // come to 4, and 4 / 4 is 1, not the count.
  if (bytes / unit != given.count) return out;
  out.data = std::malloc(bytes);
  if (!out.data) return out;
  std::memcpy(out.data, given.data, bytes);
  // The count is set once the bytes are in place, so a count above 0 means there is data behind
  // it.
  out.count = given.count;
  return out;
}

// FROM lets a caller go on behind the last hit, so a name given several times is found each time,
// in order.
int nameIndex(ArgList args, Cardinal count, const char* name, Cardinal from) {
  for (Cardinal i = from; i < count; ++i)
    if (args[i].name && std::strcmp(args[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

void TsOleServerRec::raiseReason(int reason, std::uint32_t value) {
  // VALUE keeps its bits but travels signed: 0xFFFFFFFF arrives as -1.
  TsOleCallData data{reason, 0, static_cast<std::int32_t>(value), 0};
  tsCallAll(callback, &data);
}

void TsOleServerClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsOleServerClassRec))) return;
  auto* o = static_cast<TsOleServerRec*>(newObject);
  // The given values are the server's: the object keeps its own copies.
  o->progId = copyText(o->progId);
  o->shellName = copyText(o->shellName);
  o->appName = copyText(o->appName);
  o->docName = copyText(o->docName);
  o->nativeData = copyBlock(o->nativeData, 1);
  o->objectList = copyBlock(o->objectList, sizeof(void*));
  // The part is made after the copies because it looks up its class id from progId in this record.
  // A null part is allowed: setValues and destroy then leave out the native calls.
  o->comPart = gServerNative ? gServerNative->makeServerPart(o) : nullptr;
}

Boolean TsOleServerClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                       ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsOleServerClassRec))) return 0;
  auto* cur = static_cast<TsOleServerRec*>(current);
  auto* o = static_cast<TsOleServerRec*>(newObject);
  bool namesChanged = false;
  // Answers whether the server gave another pointer. The copy is made before the old text is
  // freed, since the new value may point into the old one, and the current record's field is
  // cleared so that the freed text is not left there.
  auto text = [&](char* TsOleServerRec::*field) {
    if (o->*field == cur->*field) return false;
    char* copy = copyText(o->*field);
    tsFreeString(cur->*field);
    cur->*field = nullptr;
    o->*field = copy;
    return true;
  };
  // The |= runs both calls whatever the first answers. A short-circuiting || would skip shellName
  // after a changed progId and leave the server's own pointer in the field.
  namesChanged |= text(&TsOleServerRec::progId);
  namesChanged |= text(&TsOleServerRec::shellName);
  text(&TsOleServerRec::appName);
  text(&TsOleServerRec::docName);
  auto block = [&](TsCountedData TsOleServerRec::*field, std::size_t unit) {
    if ((o->*field).data == (cur->*field).data && (o->*field).count == (cur->*field).count) return;
    // Copied before the old block is freed: the server may hand back the same pointer with a
    // smaller count, and those bytes are still needed.
    const TsCountedData copy = copyBlock(o->*field, unit);
    TsCountedData held = cur->*field;
    std::free(held.data);
    cur->*field = {};
    o->*field = copy;
  };
  block(&TsOleServerRec::nativeData, 1);
  block(&TsOleServerRec::objectList, sizeof(void*));
  // The fields are the object's copies by now, so without a part the new values are still kept and
  // there is just nobody to tell.
  if (!gServerNative || !o->comPart) return 0;
  // The part reads the record the server changed: the new one is the
  // object's record from here on (the current one is the copy).
  if (namesChanged) gServerNative->serverNamesChanged(o->comPart);
  // The argument list is walked rather than the field, so several oleNotify values in one call are
  // each carried out, in order: with hits at 1 and 3 the searches start at 0, 2 and 4. Changed
  // names were told first, so a notification works with the new ones.
  for (int i = nameIndex(args, count, TsN_oleNotify, 0); i >= 0;
       i = nameIndex(args, count, TsN_oleNotify, static_cast<Cardinal>(i) + 1))
    gServerNative->serverNotify(o->comPart, static_cast<int>(args[i].value));
  return 0;
}

void TsOleServerClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsOleServerClassRec))) return;
  auto* o = static_cast<TsOleServerRec*>(object);
  // The clients go first: no container call reaches the record after this.
  if (o->comPart && gServerNative) gServerNative->endServerPart(o->comPart);
  o->comPart = nullptr;
  for (char** text : {&o->progId, &o->shellName, &o->appName, &o->docName}) {
    tsFreeString(*text);
    *text = nullptr;
  }
  std::free(o->nativeData.data);
  o->nativeData = {};
  // This frees the array of pointers made by copyBlock; the objects it lists are not touched.
  std::free(o->objectList.data);
  o->objectList = {};
}
