// QvCGrid: the grid widget's window on the grid kit.
#include "qv_grid_win32.h"

#include <windowsx.h>

#include "qv_gridcontrols.h"
#include "qv_gridcontrols_win32.h"
#include "qv_gridlink.h"
#include "qv_theme.h"
#include "ts_display.h"

namespace {
bool held(int vk) { return GetKeyState(vk) < 0; }
}  // namespace

QvCGrid::QvCGrid(TsWidgetRec* w, QvGridWidget* events, std::uint32_t type)
    : QvGridLogic(events, type), GkGridWnd(static_cast<GkGridCore&>(*this)), QvCCore(w, false) {
  // A display without a palette takes the kit's drawing of solid colours.
  if (TsDisplay::instance().isStaticColor()) setDrawingOptions(kGkDrawNearestColors);
}

QvCGrid::~QvCGrid() {
  detachDrag();
  dateWindow_.reset();
  timeWindow_.reset();
  // The drag's shortcut file lives until the next drag or the grid's end.
  if (!tempShortcutPath.empty()) DeleteFileW(tempShortcutPath.c_str());
}

bool QvCGrid::createWindow(HWND parent, const RECT& rect, bool visible) {
  DWORD style = WS_CLIPSIBLINGS | WS_HSCROLL | (gridType == 0 ? WS_VSCROLL : 0) | WS_TABSTOP |
                (visible ? WS_VISIBLE : 0);
  return createGrid(style, rect, parent, kQvGridControlId);
}

// ---- the platform of the decisions ------------------------------------------------

int QvCGrid::sendKeyEvent(int kind, std::uint32_t key) {
  return static_cast<int>(SendKeyEvent(kind, key));
}

unsigned QvCGrid::modifierState() const {
  unsigned m = 0;
  if (held(VK_SHIFT)) m |= gkkey::kModShift;
  if (held(VK_CONTROL)) m |= gkkey::kModCtrl;
  if (held(VK_MENU)) m |= gkkey::kModAlt;
  return m;
}

void QvCGrid::postMouse(std::uint32_t message, unsigned mk, int x, int y) {
  PostMessageW(handle(), message, mk, MAKELPARAM(x, y));
}

void QvCGrid::removeQueuedKeys() {
  HWND focus = GetFocus();
  if (!focus) return;
  MSG msg;
  // Bounded: a queue that refills while it is emptied ends the loop.
  for (int i = 0; i < 4096 && PeekMessageW(&msg, focus, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE); ++i) {
  }
}

bool QvCGrid::replayMessage(const TsQueuedMessage& m) {
  HWND h = handle();
  if (!h) return false;
  SendMessageW(h, m.message, m.wParam, m.lParam);
  return IsWindow(h) != 0;
}

void QvCGrid::hscroll(int code) { SendMessageW(handle(), WM_HSCROLL, MAKEWPARAM(code, 0), 0); }

int QvCGrid::wheelScrollLines() {
  UINT lines = QvCCore::wheelScrollLines();
  return lines == WHEEL_PAGESCROLL ? -1 : static_cast<int>(lines);
}

void QvCGrid::beforePaint(HDC dc) { QvSelectSharedPalette(dc); }

// ---- the cell controls' windows ----------------------------------------------------

void QvCGrid::onInitialUpdate() {
  QvGridLogic::onInitialUpdate();
  // The date and time cells get their pickers (a failed window leaves the
  // cell with its text only).
  for (bool date : {true, false}) {
    auto* cell = dynamic_cast<QvCGridDateCell*>(control(date ? qvgridctl::kDate : qvgridctl::kTime));
    if (!cell) continue;
    auto window = std::make_unique<QvCGridDateTime>(this, cell);
    if (!window->make()) continue;
    (date ? dateWindow_ : timeWindow_) = std::move(window);
  }
}

QvCGridDateTime* QvCGrid::dateWindow(bool date) const {
  return (date ? dateWindow_ : timeWindow_).get();
}

void QvCGrid::drawControl(HDC dc, GkControl* control, const RECT& rect, const GkStyle& style,
                          bool pressed) {
  qvDrawGridControl(dc, control, rect, style, pressed);
}

void QvCGrid::dropListMade(HWND list) {
  if (QvTheme::IsAppThemed()) QvTheme::SetWindowTheme(list, L" ", L" ");
}

bool QvCGrid::ownWindow(HWND window) const {
  return window && handle() && window != handle() && IsChild(handle(), window);
}

void QvCGrid::ControlFocusLeft() {
  if (QvCCore::widget) QvCCore::widget->focusChanged(9);
}

// ---- messages ---------------------------------------------------------------------

void QvCGrid::helpAt(POINT p, int mode) {
  if (!QvCCore::widget) return;
  GkHit hit = hitTest(p.x, p.y);
  GkIndex row = hit.kind == kGkHitCell ? hit.row : -1;
  GkIndex column = hit.kind == kGkHitCell ? hit.column : -1;
  QvCCore::widget->callHelpCallbacks(-1, row, column, mode);
}

bool QvCGrid::onHelp(fw::Message& m) {
  m.result = 1;
  if (!QvCCore::widget) return true;
  auto* info = reinterpret_cast<HELPINFO*>(m.lParam);
  if (!held(VK_F1)) {
    // Help asked for with the mouse.
    POINT p = info ? info->MousePos : POINT{};
    ScreenToClient(handle(), &p);
    helpAt(p, 1);
    return true;
  }
  if (held(VK_SHIFT) || held(VK_CONTROL) || held(VK_MENU)) return true;
  GkIndex r = -1, c = -1;
  if (!currentCell(&r, &c)) r = c = -1;
  QvCCore::widget->callHelpCallbacks(-1, r, c, 0);
  return true;
}

bool QvCGrid::onSetCursor(fw::Message& m) {
  if (arrowCursor) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    m.result = TRUE;
    return true;
  }
  // The override cursor of the widget's parent (its topmost ancestor's
  // first), then the kit's cursor for the point, then the default.
  if (LOWORD(m.lParam) == HTCLIENT && reinterpret_cast<HWND>(m.wParam) == handle())
    if (QvCCore* parent = GetParentCore())
      if (HCURSOR c = parent->FindOverrideCursor()) {
        SetCursor(c);
        m.result = TRUE;
        return true;
      }
  return kitMessage(m);
}

bool QvCGrid::onContextMenu(fw::Message& m) {
  m.result = 0;
  HMENU menu = events() ? static_cast<HMENU>(events()->popupMenu()) : nullptr;
  if (!menu) return true;
  POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  bool byKeyboard = screen.x == -1 && screen.y == -1;
  GkHit hit;
  if (byKeyboard) {
    GkIndex row = 0;
    if (!PopupMenuRow(true, hit, &row)) return true;
    // The bottom-right corner of the row's cell in the last frozen column
    // (the row header when none is frozen).
    GkRect r = cellRect(row, frozenCols());
    if (r.width() == 0 && r.height() == 0) return true;
    screen = {r.right, r.bottom};
    ClientToScreen(handle(), &screen);
  } else {
    POINT p = screen;
    ScreenToClient(handle(), &p);
    hit = hitTest(p.x, p.y);
    if (!PopupMenuRow(false, hit, nullptr)) return true;
  }
  arrowCursor = true;
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, handle(), nullptr);
  arrowCursor = false;
  return true;
}

bool QvCGrid::onCommand(fw::Message& m) {
  UINT id = LOWORD(m.wParam);
  if (id < 0x8000 || id > 0xAFFF || m.lParam) return false;
  m.result = 0;
  if (!events()) return true;
  // 0xAFF8 writes the shortcut file of the selection; 0xAFFF (the about
  // box) is the application's; the rest are the widget's.
  if (id == kQvCommandShortcut) {
    WriteShortcutFile();
    return true;
  }
  if (id == kQvCommandAbout) return true;
  events()->popupCommand(static_cast<int>(id - 0x8000));
  return true;
}

LRESULT QvCGrid::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  HWND self = handle();
  // While type-ahead is on, the buffer takes the key messages first.
  if (FilterMessage(TsQueuedMessage{self, m.msg, m.wParam, m.lParam, 0, 0, 0})) return 0;
  switch (m.msg) {
    case WM_SETFOCUS:
      kitMessage(m);
      // Back from a control window of its own: the focus never left.
      if (ownWindow(reinterpret_cast<HWND>(m.wParam))) return 0;
      if (QvCCore::widget) QvCCore::widget->focusChanged(8);
      if (!wholeRecord() && !typeAheadActive()) {
        GkControl* c = currentControl();
        if (c && !c->isActive()) activateCurrentCell();
      }
      return 0;
    case WM_KILLFOCUS:
      kitMessage(m);
      // To a control window of its own (a cell's picker): the focus stays
      // in the grid.
      if (ownWindow(reinterpret_cast<HWND>(m.wParam))) return 0;
      if (QvCCore::widget) QvCCore::widget->focusChanged(9);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // An open drop-down list takes the keys.
      if (dropList()) {
        kitMessage(m);
        return 0;
      }
      if (ProcessGridKey(self, m.msg, static_cast<std::uint32_t>(m.wParam), LOWORD(m.lParam),
                         keyFlags()))
        return 0;
      return IsWindow(self) ? callDefault(m) : 0;
    case WM_KEYUP:
      kitMessage(m);
      OnKeyUp(static_cast<std::uint32_t>(m.wParam));
      return 0;
    case WM_CHAR:
    case WM_SYSKEYUP:
      if (kitMessage(m)) return m.result;
      return callDefault(m);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pointer{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      if (wholeRecord()) mapToRecord(m);
      if (m.msg == WM_LBUTTONDOWN && !onLeftButtonDown(m, pointer)) return 0;
      break;
    }
    case WM_LBUTTONUP: {
      if (wholeRecord()) mapToRecord(m);
      // The kit ends its mouse selection first, then the grid reports it.
      LRESULT result = GkGridWnd::windowProc(m);
      if (IsWindow(self)) {
        EndMouseSelection();
        FinishClick();
      }
      return result;
    }
    case WM_MOUSEWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(m.wParam), GET_KEYSTATE_WPARAM(m.wParam));
      return 0;
    case WM_SETCURSOR:
      if (onSetCursor(m)) return m.result;
      return callDefault(m);
    case fw::kMsgHelpHitTest: {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      helpAt(p, 1);
      return 1;
    }
    case WM_HELP:
      onHelp(m);
      return m.result;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
      QvSelectSharedPalette(reinterpret_cast<HDC>(m.wParam));
      break;
    case WM_CONTEXTMENU:
      onContextMenu(m);
      return 0;
    case WM_RBUTTONUP:
      // Not handled: the window system goes on to WM_CONTEXTMENU.
      kitMessage(m);
      return callDefault(m);
    case WM_COMMAND:
      if (onCommand(m)) return m.result;
      break;
    default:
      break;
  }
  return GkGridWnd::windowProc(m);
}

// ---- the grid widget's windows ------------------------------------------------------

namespace {
class QvGridWindows : public TsGridWindows {
 public:
  void* create(TsGridWidgetRec* widget, void* parent, std::uint32_t gridType, std::uint32_t, int,
               int x, int y, int width, int height) override {
    auto link = std::make_unique<QvGridLink>(widget);
    auto* grid = new QvCGrid(widget, link.get(), gridType);
    link->attach(grid);
    grid->link = std::move(link);
    fw::Window* parentWindow = parent ? static_cast<QvCCore*>(parent)->nativeWindow() : nullptr;
    RECT r{x, y, x + width, y + height};
    if (!grid->createWindow(parentWindow ? parentWindow->handle() : nullptr, r, false)) {
      if (grid->handle())
        grid->destroyWindow();
      else
        delete grid;
      return nullptr;
    }
    return static_cast<void*>(static_cast<QvCCore*>(grid));
  }
  TsGridWindow* window(void* w) override {
    auto* core = static_cast<QvCCore*>(w);
    if (!w || !QvCCore::isLive(core)) return nullptr;
    auto* grid = dynamic_cast<QvCGrid*>(core);
    return grid ? grid->link.get() : nullptr;
  }
  std::uint32_t systemColour(int index) override { return GetSysColor(index); }
};
}  // namespace

namespace {
std::u16string localeText(LCTYPE type) {
  wchar_t text[128] = L"";
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 128)) return {};
  std::wstring w(text);
  return {w.begin(), w.end()};
}
}  // namespace

void qvLoadGridDateLocale() {
  QvGridDateLocale l = qvGridDateLocale();
  for (int i = 0; i < 7; ++i) {
    // The system counts its day names from Monday, the formatter from Sunday.
    int day = (i + 6) % 7;
    if (auto t = localeText(LOCALE_SDAYNAME1 + day); !t.empty()) l.names.weekdays[i] = t;
    if (auto t = localeText(LOCALE_SABBREVDAYNAME1 + day); !t.empty()) l.names.shortWeekdays[i] = t;
  }
  for (int i = 0; i < 12; ++i) {
    if (auto t = localeText(LOCALE_SMONTHNAME1 + i); !t.empty()) l.names.months[i] = t;
    if (auto t = localeText(LOCALE_SABBREVMONTHNAME1 + i); !t.empty()) l.names.shortMonths[i] = t;
  }
  if (auto t = localeText(LOCALE_S1159); !t.empty()) l.names.am = t;
  if (auto t = localeText(LOCALE_S2359); !t.empty()) l.names.pm = t;
  if (auto t = localeText(LOCALE_SSHORTDATE); !t.empty()) l.shortDate = t;
  if (auto t = localeText(LOCALE_STIMEFORMAT); !t.empty()) l.time = t;
  qvSetGridDateLocale(l);
}

void qvInstallGridWindows() {
  static QvGridWindows windows;
  TsGridWindows::install(&windows);
  qvLoadGridDateLocale();
}
