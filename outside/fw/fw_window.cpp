// Window objects: the handle map, attaching at creation, the routing window
// procedure, reflection, the map search and tooltips.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <tuple>

#include "fw.h"
#include "fw_internal.h"

#include <windowsx.h>

namespace fw {

// ---- Strings and errors ------------------------------------------------------------

String loadString(UINT id) {
  const wchar_t* text = nullptr;
  // With a zero buffer size LoadStringW hands out a pointer to the resource.
  int n = LoadStringW(resourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return {};
  // The resource text is counted, not null-terminated, so n is what bounds the copy.
  return String(text, static_cast<std::size_t>(n));
}

// A resource string can hold two texts split by a newline: "Open a file\nOpen" gives "Open a file"
// here and "Open" from tipPart. Without a newline both functions return the whole text.
String messagePart(const String& text) {
  std::size_t nl = text.find(L'\n');
  return nl == String::npos ? text : text.substr(0, nl);
}

String tipPart(const String& text) {
  std::size_t nl = text.find(L'\n');
  return nl == String::npos ? text : text.substr(nl + 1);
}

String format(const wchar_t* fmt, ...) {
  // One element more than the 4096 passed below: _vsnwprintf writes no terminator when the text
  // fills the buffer, and returns a negative value when it was cut. Then n becomes 4096 and
  // buf[4096] takes the null.
  wchar_t buf[4097];
  va_list ap;
  va_start(ap, fmt);
  int n = _vsnwprintf(buf, 4096, fmt, ap);
  va_end(ap);
  if (n < 0 || n > 4096) n = 4096;  // cut, as the contract says
  buf[n] = 0;
  return String(buf, static_cast<std::size_t>(n));
}

// Converts in two passes, first to measure and then to fill. The length is passed explicitly, so
// embedded nulls are kept and no terminator is counted. Empty text measures 0 and returns early.
std::string narrow(const String& text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The reverse of narrow, with the same two passes and the same early return for empty input.
String widen(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  String out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

namespace {
void defaultReporter(const char* where, const char* what) {
  char line[512];
  std::snprintf(line, sizeof line, "fw: exception in %s: %s\n", where, what);
  OutputDebugStringA(line);
}
// Not null at any time: setErrorReporter puts the default back when given null, so reportError can
// call it unchecked.
ErrorReporter g_reporter = defaultReporter;
}  // namespace

void setErrorReporter(ErrorReporter reporter) {
  g_reporter = reporter ? reporter : defaultReporter;
}

void reportError(const char* where, const char* what) { g_reporter(where, what); }

// ---- Maps ----------------------------------------------------------------------------

const MessageMap* CommandTarget::staticMap() {
  // The null base ends every walk up the chain of maps.
  static constexpr MessageMap map{nullptr, {}};
  return &map;
}

namespace {
// Each kind compares its own fields of the entry; callers pass 0 for the arguments their kind
// ignores.
bool entryMatches(const MapEntry& e, EntryKind kind, UINT msg, UINT code, UINT_PTR id) {
  if (e.kind != kind) return false;
  switch (kind) {
    case EntryKind::kMessage:
      return e.msg == msg;
    case EntryKind::kRegistered:
      // The number of a registered message is known only at run time, so the entry points to a
      // variable. Zero there means not registered yet and must not match message 0.
      return e.registered && *e.registered != 0 && *e.registered == msg;
    case EntryKind::kCommand:
      // Both ends of the id range are included, so a single command has firstId equal to lastId.
      return e.code == code && id >= e.firstId && id <= e.lastId;
    case EntryKind::kNotify:
      // For notifications the msg field holds the notification code, not WM_NOTIFY.
      return e.msg == msg && id >= e.firstId && id <= e.lastId;
    case EntryKind::kReflectCommand:
      return e.code == code;
    case EntryKind::kReflectNotify:
      return e.msg == msg;
    case EntryKind::kReflectMessage:
      // One entry covers the whole run of colour messages, which are consecutive numbers from
      // WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC.
      if (e.msg == kCtlColorAny) return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
      return e.msg == msg;
    case EntryKind::kUpdateCommand:
      return id >= e.firstId && id <= e.lastId;
  }
  return false;
}
}  // namespace

// Starts at the map of the most derived class and follows the base links, so a derived entry hides
// a base entry for the same key. It returns the first match without calling its handler.
const MapEntry* CommandTarget::findEntry(EntryKind kind, UINT msg, UINT code, UINT_PTR id) const {
  for (const MessageMap* map = messageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MapEntry& e : map->entries) {
      if (entryMatches(e, kind, msg, code, id)) return &e;
    }
  }
  return nullptr;
}

bool CommandTarget::routeCommand(UINT id, UINT code, Message& m) {
  // Menus and accelerators (no control) count as code 0.
  if (m.lParam == 0) code = 0;
  // Unlike findEntry, this search goes on when a matching handler returns false, so a handler can
  // decline and leave the command to a later entry or a base class.
  for (const MessageMap* map = messageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MapEntry& e : map->entries) {
      if (entryMatches(e, EntryKind::kCommand, WM_COMMAND, code, id) && e.handler(*this, m)) {
        return true;
      }
    }
  }
  return false;
}

// Only the first matching entry is run, and the state then counts as handled whatever the update
// did to it.
bool CommandTarget::routeUpdate(CommandState& state) {
  const MapEntry* e = findEntry(EntryKind::kUpdateCommand, 0, 0, state.id);
  if (!e) return false;
  e->update(*this, state);
  state.handled = true;
  return true;
}

// Code 0 asks for the entries that menus and accelerators would reach through routeCommand.
bool CommandTarget::hasCommandHandler(UINT id) {
  return findEntry(EntryKind::kCommand, WM_COMMAND, 0, id) != nullptr;
}

// ---- The handle map and attaching --------------------------------------------------

namespace {
using HandleMap = std::unordered_map<HWND, Window*>;
thread_local HandleMap* t_map = nullptr;
thread_local Window* t_pending = nullptr;  // the object of the window being created
// The creation hook of the thread, installed while a creation that needs it
// runs (an installed hook is called for every window the thread makes,
// three round trips to the window server each).
thread_local HHOOK t_hook = nullptr;
// Counts the live CreateScope objects of the thread. Creations nest when a window makes its
// children while it is being created, and the hook must stay until the outermost scope ends.
thread_local int t_hookUsers = 0;

HandleMap& handleMap() {
  if (!t_map) t_map = new HandleMap;  // per thread; lives as long as the thread
  return *t_map;
}
}  // namespace

LRESULT CALLBACK routerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {
thread_local std::vector<HWND>* t_frames = nullptr;
}

std::vector<HWND>& detail::threadFrames() {
  if (!t_frames) t_frames = new std::vector<HWND>;
  return *t_frames;
}

// The pointers are set to null after the delete, so a later fromHandle finds no map instead of
// reading freed memory.
void detail::releaseThreadState() {
  delete t_map;
  t_map = nullptr;
  delete t_frames;
  t_frames = nullptr;
}

// Looks in the map of the calling thread, so a window that belongs to another thread's object
// gives null. The lookup does not create a map.
Window* Window::fromHandle(HWND hwnd) {
  if (!hwnd || !t_map) return nullptr;
  auto it = t_map->find(hwnd);
  return it == t_map->end() ? nullptr : it->second;
}

std::size_t Window::mapSize() { return t_map ? t_map->size() : 0; }

void Window::attach(HWND hwnd, bool subclass) {
  handleMap()[hwnd] = this;  // first: a failure here leaves the object unattached
  hwnd_ = hwnd;
  // The map entry must exist before the procedure is swapped: routerProc finds its object through
  // the map, and a message without an entry goes to DefWindowProcW. A null previous_ afterwards
  // tells the callers that the swap failed.
  if (subclass) {
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&routerProc)));
  }
}

// Attaches the pending object to the first window created while it waits.
LRESULT CALLBACK createHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // The hook is called before the window gets WM_NCCREATE, which is how the object comes to hear
  // its own creation messages.
  if (code == HCBT_CREATEWND && t_pending) {
    Window* w = t_pending;
    // Cleared before attaching, so windows created during this creation are not tied to the same
    // object.
    t_pending = nullptr;
    detail::guarded("creation hook", 0, [&] {
      w->attach(reinterpret_cast<HWND>(wParam), true);
      return 0;
    });
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}

// Remembers the object that an outer creation left waiting, so that nested scopes can put it back.
// Just the first scope on the thread installs the hook.
detail::CreateScope::CreateScope(Window* w) : window_(w), saved_(t_pending) {
  if (t_hookUsers++ == 0) {
    t_hook = SetWindowsHookExW(WH_CBT, createHookProc, nullptr, GetCurrentThreadId());
  }
  t_pending = w;
  w->creating_ = true;
}

detail::CreateScope::~CreateScope() {
  t_pending = saved_;
  if (--t_hookUsers == 0 && t_hook) {
    UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
  }
}

bool detail::CreateScope::installed() const { return t_hook != nullptr; }

// Succeeds only if the hook tied the object to exactly the window that CreateWindowExW returned.
// The waiting object is put back first, in case the hook was not called for it.
bool detail::CreateScope::finish(HWND h) {
  if (t_pending == window_) t_pending = saved_;
  window_->creating_ = false;
  if (!h || window_->hwnd_ != h) {
    // A window that failed during its creation is gone already; its object
    // stays with the caller (postNcDestroy does not run for it). A window
    // made without its object is of no use: it goes.
    if (window_->hwnd_) window_->unsubclassWindow();
    if (h && IsWindow(h)) DestroyWindow(h);
    // afterNcDestroy may have set this during the failed creation, while creating_ held
    // postNcDestroy back. Clearing it keeps a later window of the same object from getting a stale
    // call.
    window_->ncDestroyed_ = false;
    return false;
  }
  return true;
}

// Ends the creating state before finish does. From then on, destroying the window lets routerProc
// call postNcDestroy again.
void detail::CreateScope::created(Window* w) { w->creating_ = false; }

Window::Window() = default;

Window::~Window() {
  // The thread object holds plain pointers to its active and main windows; they are cleared here
  // so they do not outlive the window object.
  if (UiThread* t = UiThread::current()) {
    if (t->activeWindow() == this) t->setActiveWindow(nullptr);
    if (t->mainWindow() == this) t->setMainWindow(nullptr);
  }
  if (hwnd_) {
    // The object goes before its window: let go of the window first, so no
    // message reaches the dying object, then destroy it.
    HWND h = unsubclassWindow();
    // The map entry is gone by now, so afterNcDestroy does not run for this window and no quit
    // message is posted, even if it was the main window.
    if (IsWindow(h)) DestroyWindow(h);
  }
  // The tooltip is owned by the window and normally goes with it, hence the IsWindow test.
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

bool Window::preCreateWindow(CREATESTRUCTW&) { return true; }

bool Window::createEx(DWORD exStyle, const wchar_t* className, const wchar_t* name, DWORD style,
                      const RECT& rect, HWND parent, UINT_PTR idOrMenu, void* param) {
  // One object stands for one window at a time; a new one can be made after the old one has been
  // destroyed or let go.
  if (hwnd_) return false;
  CREATESTRUCTW cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = name;
  cs.style = style;
  cs.x = rect.left;
  cs.y = rect.top;
  // The rectangle holds edges while CreateWindowExW wants a size: left 10 and right 150 become a
  // width of 140.
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = parent;
  cs.hMenu = reinterpret_cast<HMENU>(idOrMenu);
  cs.hInstance = GetModuleHandleW(nullptr);
  cs.lpCreateParams = param;
  // The hook function can change any creation value or refuse the window. It runs before the class
  // default below, so it may also supply a class name.
  if (!preCreateWindow(cs)) return false;
  if (!cs.lpszClass) cs.lpszClass = registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  // Without a need for creation messages the object is attached once the window exists, which
  // avoids the CBT hook and its cost.
  if (!seesCreationMessages()) {
    creating_ = true;
    HWND h = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    creating_ = false;
    if (!h) return false;
    attach(h, true);
    if (previous_) return true;
    // The window's procedure could not be replaced: the object would never
    // hear from it.
    unsubclassWindow();
    DestroyWindow(h);
    return false;
  }
  detail::CreateScope scope(this);
  // Without the hook nothing would attach the object, so the window is not created at all.
  if (!scope.installed()) return scope.finish(nullptr);
  HWND h = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx,
                           cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  return scope.finish(h);
}

bool Window::create(const wchar_t* className, const wchar_t* name, DWORD style, const RECT& rect,
                    Window* parent, UINT id) {
  // For a child window the menu argument of CreateWindowExW is the control id, so the id travels
  // through idOrMenu.
  return createEx(0, className, name, style, rect, parent ? parent->handle() : nullptr, id);
}

// Refuses a window that already has an object, since the map holds one object per handle and
// attach would overwrite the entry.
bool Window::subclassWindow(HWND hwnd) {
  if (hwnd_ || !hwnd || fromHandle(hwnd)) return false;
  attach(hwnd, true);
  return previous_ != nullptr;
}

bool Window::subclassDlgItem(UINT id, Window* parent) {
  return parent && subclassWindow(parent->item(id));
}

// Detaches without destroying and returns the handle, so the caller can still act on the window.
// It returns null when nothing was attached.
HWND Window::unsubclassWindow() {
  HWND h = hwnd_;
  if (!h) return nullptr;
  // The old procedure is put back only while routerProc is the current one. If other code has
  // subclassed the window since, writing here would cut that procedure out.
  if (previous_ && GetWindowLongPtrW(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&routerProc)) {
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  if (t_map) t_map->erase(h);
  previous_ = nullptr;
  hwnd_ = nullptr;
  return h;
}

// On success hwnd_ is null afterwards, because WM_NCDESTROY reaches afterNcDestroy during the
// call.
bool Window::destroyWindow() { return hwnd_ && DestroyWindow(hwnd_); }

void Window::postNcDestroy() {}

// Equal arguments give the same class name again. The returned pointer stays good because the map
// is not freed, entries are not removed, and inserting into a std::map does not move the others.
const wchar_t* Window::registerClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
  // One class per distinct set of values; the names live as long as the process.
  static std::map<std::tuple<UINT, HCURSOR, HBRUSH, HICON>, String>* names =
      new std::map<std::tuple<UINT, HCURSOR, HBRUSH, HICON>, String>;
  static CRITICAL_SECTION* lock = [] {
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  EnterCriticalSection(lock);
  auto key = std::make_tuple(style, cursor, background, icon);
  auto it = names->find(key);
  if (it == names->end()) {
    // The module and all four values are part of the name, so two classes that differ just in
    // their cursor get different names.
    String name = format(L"fw:%p:%x:%p:%p:%p", static_cast<void*>(GetModuleHandleW(nullptr)), style,
                         static_cast<void*>(cursor), static_cast<void*>(background),
                         static_cast<void*>(icon));
    WNDCLASSW wc{};
    HINSTANCE inst = GetModuleHandleW(nullptr);
    if (!GetClassInfoW(inst, name.c_str(), &wc)) {
      wc = WNDCLASSW{};
      wc.style = style;
      // The class itself uses DefWindowProcW; attach puts routerProc in window by window, and
      // previous_ then leads back here.
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = inst;
      wc.hCursor = cursor;
      wc.hbrBackground = background;
      wc.hIcon = icon;
      wc.lpszClassName = name.c_str();
      if (!RegisterClassW(&wc)) {
        // The lock is released by hand before the throw, otherwise the next caller on another
        // thread would wait forever.
        LeaveCriticalSection(lock);
        throw ResourceError();
      }
    }
    it = names->emplace(key, std::move(name)).first;
  }
  const wchar_t* result = it->second.c_str();
  LeaveCriticalSection(lock);
  return result;
}

// ---- The window procedure ------------------------------------------------------------

LRESULT CALLBACK routerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages can arrive for a window without an object, for instance after unsubclassWindow; they
  // get the default handling.
  Window* self = Window::fromHandle(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  Message m{hwnd, msg, wParam, lParam};
  // Counts nested calls for this object. If a command handler destroys the window, WM_NCDESTROY
  // runs at depth 2 and returns to depth 1, so postNcDestroy waits until the command handler has
  // returned too.
  ++self->depth_;
  LRESULT result =
      detail::guarded("window procedure", LRESULT{0}, [&] { return self->windowProc(m); });
  // Done after windowProc, so that handlers and the previous procedure still see WM_NCDESTROY with
  // hwnd_ and previous_ in place.
  if (msg == WM_NCDESTROY) self->afterNcDestroy();
  if (--self->depth_ == 0 && self->ncDestroyed_ && !self->creating_) {
    // The last message of the window has been handled: the object may go now.
    self->ncDestroyed_ = false;
    detail::guarded("postNcDestroy", 0, [&] {
      self->postNcDestroy();
      return 0;
    });
  }
  return result;
}

// Drops what belonged to the window and marks the object for postNcDestroy, which routerProc calls
// once no message is in progress. An object already detached is left as it is.
void Window::afterNcDestroy() {
  if (hwnd_ == nullptr) return;
  unsubclassWindow();
  tools_.clear();
  tooltip_ = nullptr;  // destroyed with its owner
  toolTipsOn_ = false;
  if (UiThread* t = UiThread::current()) {
    if (t->activeWindow() == this) t->setActiveWindow(nullptr);
    if (t->mainWindow() == this) {
      // The main window is gone: the thread's message loop ends.
      t->setMainWindow(nullptr);
      PostQuitMessage(0);
    }
  }
  ncDestroyed_ = true;
}

// The maps come first; a message that no handler takes goes on to the procedure that attach
// replaced.
LRESULT Window::windowProc(Message& m) {
  if (onWndMsg(m)) return m.result;
  return callDefault(m);
}

LRESULT Window::callDefault(Message& m) { return callDefault(m.msg, m.wParam, m.lParam); }

LRESULT Window::callDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (previous_) return CallWindowProcW(previous_, hwnd_, msg, wParam, lParam);
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

bool Window::reflectToChild(HWND child, Message& m) {
  Window* w = fromHandle(child);
  if (!w) return false;
  // The child works on a copy, so the parent's message keeps its reflected flag and stays
  // unchanged if the child declines. Only the result is copied back on success.
  Message r = m;
  r.reflected = true;
  if (!w->onChildNotify(r)) return false;
  m.result = r.result;
  return true;
}

// Looks first for an entry with the exact notification code, then for one that takes the whole
// message. Thus a reflected WM_COMMAND can be caught by code or as a message.
bool Window::onChildNotify(Message& m) {
  const MapEntry* e = nullptr;
  if (m.msg == WM_COMMAND) {
    e = findEntry(EntryKind::kReflectCommand, WM_COMMAND, HIWORD(m.wParam), 0);
  } else if (m.msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(m.lParam);
    e = findEntry(EntryKind::kReflectNotify, static_cast<UINT>(hdr->code), 0, 0);
  }
  if (!e) e = findEntry(EntryKind::kReflectMessage, m.msg, 0, 0);
  return e && e->handler(*this, m);
}

// The control's own object gets the first chance; if it declines, this window's command entries
// are tried. Menus and accelerators have no control and go straight to the entries.
bool Window::onCommandMessage(Message& m) {
  HWND control = reinterpret_cast<HWND>(m.lParam);
  if (control && reflectToChild(control, m)) return true;
  return routeCommand(LOWORD(m.wParam), HIWORD(m.wParam), m);
}

bool Window::onNotifyMessage(Message& m) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.lParam);
  if (!hdr) return false;
  if (reflectToChild(hdr->hwndFrom, m)) return true;
  UINT code = static_cast<UINT>(hdr->code);
  for (const MessageMap* map = messageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MapEntry& e : map->entries) {
      // The notification code is passed in the msg place because kNotify entries are compared that
      // way. As with commands, a handler that returns false lets the search go on.
      if (entryMatches(e, EntryKind::kNotify, code, 0, hdr->idFrom) && e.handler(*this, m)) {
        return true;
      }
    }
  }
  // The built-in tip text is used only after the maps, so a class can supply its own.
  if (code == TTN_NEEDTEXTW || code == TTN_NEEDTEXTA) return onToolTipNeedText(m);
  return false;
}

// Messages that a control sends to its parent are offered to the control first. If it declines,
// they reach this window's maps like any other message, and false sends them to callDefault.
bool Window::onWndMsg(Message& m) {
  switch (m.msg) {
    case WM_COMMAND:
      if (onCommandMessage(m)) return true;
      break;
    case WM_NOTIFY:
      if (onNotifyMessage(m)) return true;
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // lParam is null when a scroll message comes from the window's own scroll bar, which leaves
      // no control to hand it to.
      if (m.lParam && reflectToChild(reinterpret_cast<HWND>(m.lParam), m)) return true;
      break;
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
      // For a menu item hwndItem holds a menu handle, so it must not be looked up as a window.
      if (d && d->CtlType != ODT_MENU && reflectToChild(d->hwndItem, m)) return true;
      break;
    }
    case WM_MEASUREITEM: {
      const auto* d = reinterpret_cast<const MEASUREITEMSTRUCT*>(m.lParam);
      // This structure carries no window handle, just the control id, so the control is found
      // through item().
      if (d && d->CtlType != ODT_MENU && reflectToChild(item(d->CtlID), m)) return true;
      break;
    }
    case WM_COMPAREITEM: {
      const auto* d = reinterpret_cast<const COMPAREITEMSTRUCT*>(m.lParam);
      if (d && reflectToChild(d->hwndItem, m)) return true;
      break;
    }
    case WM_DELETEITEM: {
      const auto* d = reinterpret_cast<const DELETEITEMSTRUCT*>(m.lParam);
      if (d && reflectToChild(d->hwndItem, m)) return true;
      break;
    }
    default:
      break;
  }
  for (const MessageMap* map = messageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MapEntry& e : map->entries) {
      if ((entryMatches(e, EntryKind::kMessage, m.msg, 0, 0) ||
           entryMatches(e, EntryKind::kRegistered, m.msg, 0, 0)) &&
          e.handler(*this, m)) {
        return true;
      }
    }
  }
  return false;
}

const MessageMap* Window::staticMap() {
  static constexpr MessageMap map{&CommandTarget::staticMap, {}};
  return &map;
}

bool Window::preTranslateMessage(MSG&) { return false; }

// ---- Tooltips --------------------------------------------------------------------------

bool Window::enableToolTips(bool on) {
  // Needs an existing window. The tooltip control is not made here but by toolTipControl at the
  // first use; one that exists is switched on or off.
  if (!hwnd_) return false;
  toolTipsOn_ = on;
  if (tooltip_) SendMessageW(tooltip_, TTM_ACTIVATE, on, 0);
  return true;
}

HWND Window::toolTipControl() {
  if (!tooltip_ && toolTipsOn_ && hwnd_) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tooltip_) SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
  }
  return tooltip_;
}

bool Window::relayToolTipEvent(const MSG& msg) {
  if (!toolTipsOn_ && !tooltip_) return false;
  // The tool is the child of this window that holds the pointer's window.
  HWND tool = msg.hwnd;
  while (tool && GetParent(tool) != hwnd_) tool = GetParent(tool);
  // The climb finds no tool when the pointer is over this window itself or outside its children;
  // false lets the caller try the next parent. For an edit field inside a combo box the climb
  // passes the edit and stops at the combo box.
  if (!tool || !toolTipControl()) return false;
  bool known = false;
  for (HWND t : tools_) known = known || t == tool;
  if (!known) {
    // Forget tools whose windows are gone before adding a new one.
    std::erase_if(tools_, [](HWND t) { return !IsWindow(t); });
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = hwnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    // The control asks for the text when it needs it, by a notification to this window that
    // onToolTipNeedText can answer.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    if (!SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) return false;
    tools_.push_back(tool);
  }
  // The tooltip control finds a window tool by the message's window: hand it
  // the message as the tool itself would have seen it.
  MSG copy = msg;
  if (copy.hwnd != tool) {
    // Client mouse messages carry positions relative to their window and must be mapped to the
    // tool. Non-client messages carry screen positions and are left alone.
    if (copy.message >= WM_MOUSEFIRST && copy.message <= WM_MOUSELAST) {
      POINT p{GET_X_LPARAM(copy.lParam), GET_Y_LPARAM(copy.lParam)};
      MapWindowPoints(copy.hwnd, tool, &p, 1);
      copy.lParam = MAKELPARAM(p.x, p.y);
    }
    copy.hwnd = tool;
  }
  SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
  return true;
}

bool Window::onToolTipNeedText(Message& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.lParam);
  UINT_PTR id = hdr->idFrom;
  UINT flags = hdr->code == TTN_NEEDTEXTW ? reinterpret_cast<NMTTDISPINFOW*>(hdr)->uFlags
                                          : reinterpret_cast<NMTTDISPINFOA*>(hdr)->uFlags;
  // The tools added by relayToolTipEvent are identified by window handle, so the control's id is
  // fetched from the window; that id is also the number of the string resource.
  if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  if (id == 0) return false;
  String tip = tipPart(loadString(static_cast<UINT>(id)));
  // No string, or nothing after its newline, means no tip; false leaves the notification
  // unanswered here.
  if (tip.empty()) return false;
  if (hdr->code == TTN_NEEDTEXTW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    // The text is cut to fit szText, and lstrcpynW counts the terminator in the size it is given.
    lstrcpynW(info->szText, tip.c_str(), static_cast<int>(std::size(info->szText)));
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(hdr);
    std::string bytes = narrow(tip);
    // One byte is kept for the null written below, because copy adds none.
    std::size_t n = std::min(bytes.size(), std::size(info->szText) - 1);
    bytes.copy(info->szText, n);
    info->szText[n] = 0;
  }
  m.result = 0;
  return true;
}

// ---- Wrappers --------------------------------------------------------------------------

bool Window::move(const RECT& r, bool repaint) const {
  // MoveWindow takes a position and a size, so the edges are turned into width and height.
  return MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint) != 0;
}

RECT Window::clientRect() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return r;
}

RECT Window::windowRect() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return r;
}

String Window::text() const {
  int n = GetWindowTextLengthW(hwnd_);
  if (n <= 0) return {};
  // GetWindowTextW needs room for its terminator. The reported length may be more than the text
  // really has, so the string is cut to the count that was copied.
  String s(static_cast<std::size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd_, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
  return s;
}

}  // namespace fw
