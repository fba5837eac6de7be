// The navigator widget: hosts the outside navigator control, gives it the
// tool bar description's address, the user and the mode, and passes the
// control's event to the server through "callback".
#include "ts_navigator.h"

#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_views.h"
#include "ts_error.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {

const char kSource[] = "navigator";

// Default target of g_windows: its create() returns null and its setProperty() returns false, so
// the widget code can call through the pointer without a null check.
TsNavigatorWindows g_noWindows;
TsNavigatorWindows* g_windows = &g_noWindows;
std::u16string g_host, g_user;

TsNavigatorWindows& windows() { return TsNavigatorWindows::instance(); }

// Returns a fresh tsDupString copy that the caller must release with tsFreeString. The buffer
// allows four bytes per UTF-16 unit plus a terminator, so 3 units get 13 bytes; empty text skips
// the conversion and yields an empty string, not null.
char* xcsCopy(const std::u16string& text) {
  XcsCString wide(text);
  std::string out(text.size() * 4 + 1, '\0');
  if (!text.empty()) wide.GetXcsString(&out[0], out.size());
  return tsDupString(out.c_str());
}

void reportEmpty(const char* text) {
  tsReport(0, "TsNavigatorWidgetRec", "setWindow()", kSource, __LINE__, text);
}

}  // namespace

void* TsNavigatorWindows::create(TsWidgetRec*, void*, int, int, int, int, int) { return nullptr; }
bool TsNavigatorWindows::setProperty(void*, int, const std::u16string&) { return false; }
TsNavigatorWindows& TsNavigatorWindows::instance() { return *g_windows; }
// Null puts the do-nothing default back, so g_windows is never null. Only the pointer is kept, so
// the installed object must outlive its use here.
void TsNavigatorWindows::install(TsNavigatorWindows* w) { g_windows = w ? w : &g_noWindows; }

void tsSetNavigatorSession(const std::u16string& hostName, const std::u16string& userName) {
  g_host = hostName;
  g_user = userName;
}

std::u16string tsNavigatorToolbarAddress(const std::u16string& host) {
  return u"http://" + host + u"/toolbar.hrdc";
}

void TsNavigatorWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = windows().create(this, parentWindow, x, y, static_cast<int>(width),
                                  static_cast<int>(height), kTsNavigatorControlId);
  // The class name as the error has always spelled it.
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsNaviagatorWidgetRec", kSource, __LINE__);
}

// Needs the session texts set beforehand through tsSetNavigatorSession. Each empty text ends the
// setup at that point: without a host no property is set, and without a user the control has its
// tool bar address but no mode, and the base class step does not run.
void TsNavigatorWidgetRec::windowCreated() {
  if (!nativeWindow) return;
  if (g_host.empty()) {
    reportEmpty("Cannot retrieve hostname; hostname is empty.");
    return;
  }
  windows().setProperty(nativeWindow, kTsNavigatorToolbar, tsNavigatorToolbarAddress(g_host));
  if (g_user.empty()) {
    reportEmpty("Cannot retrieve username; username is empty.");
    return;
  }
  windows().setProperty(nativeWindow, kTsNavigatorUser, g_user);
  windows().setProperty(nativeWindow, kTsNavigatorMode, u"Desktop");
  TsWidgetRec::windowCreated();
}

void TsNavigatorWidgetRec::setEnabled(bool) {}

void TsNavigatorWidgetRec::navigatorEvent(std::int16_t code, const std::u16string& text1,
                                          const std::u16string& text2) {
  company = code;
  // Both fields must hold null or the widget's own copies here, as initialize and setValues
  // arrange, because the old texts are freed.
  tsFreeString(session);
  tsFreeString(query);
  session = xcsCopy(text1);
  query = xcsCopy(text2);
  // Called last, so that handlers find company, session and query already holding this event's
  // values.
  tsCallAll(callback, reinterpret_cast<TsPointer>(1));
}

void TsNavigatorWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList,
                                           Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsNavigatorWidgetClassRec))) return;
  // Texts the server gave at the creation are the widget's own copies.
  auto* n = static_cast<TsNavigatorWidgetRec*>(newObject);
  // The incoming pointer still belongs to whoever supplied it, so it is replaced without being
  // freed; null stays null.
  n->query = n->query ? tsDupString(n->query) : nullptr;
  n->session = n->session ? tsDupString(n->session) : nullptr;
}

Boolean TsNavigatorWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*,
                                             TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsNavigatorWidgetClassRec))) return 0;
  auto* cur = static_cast<TsNavigatorWidgetRec*>(current);
  auto* n = static_cast<TsNavigatorWidgetRec*>(newObject);
  for (auto field : {&TsNavigatorWidgetRec::query, &TsNavigatorWidgetRec::session}) {
    // Compares addresses, not characters: the same pointer means the field was not set, while an
    // equal text at another address is still copied.
    if (n->*field == cur->*field) continue;
    // Copied before the old text is freed, in case the new value points into it.
    char* copy = n->*field ? tsDupString(n->*field) : nullptr;
    tsFreeString(cur->*field);
    // Ownership now rests with the new record alone; clearing this one keeps the freed address
    // from being used or freed again.
    cur->*field = nullptr;
    n->*field = copy;
  }
  return 0;
}

void TsNavigatorWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsNavigatorWidgetClassRec))) return;
  auto* n = static_cast<TsNavigatorWidgetRec*>(object);
  tsFreeString(n->query);
  tsFreeString(n->session);
  n->query = n->session = nullptr;
}
