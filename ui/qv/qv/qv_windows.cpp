// The window system the toolkit's widgets drive: their windows are this
// layer's, reached through their cores.
#include "fw_gdi.h"
#include "qv_controls.h"
#include "qv_core.h"
#include "qv_datefield.h"
#include "qv_drawn.h"
#include "qv_edit.h"
#include "qv_frame.h"
#include "qv_graph.h"
#include "qv_grid_win32.h"
#include "qv_headerbar.h"
#include "qv_toolbar.h"
#include "qv_navigator.h"
#include "qv_imm.h"
#include "qv_mbutton.h"
#include "qv_richedit.h"
#include "qv_scrollctl.h"
#include "qv_tree.h"

namespace {
// The toolkit holds each window as an untyped pointer, and this cast back does not adjust it. The
// pointer must therefore have been made from a QvCCore*, which is why the creating methods cast to
// that base before they return; a QvCWnd* or QvCStatic* turned straight into void* could point at
// the wrong base.
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }
void* windowOf(HWND hwnd) {
  QvCCore* core = QvCCore::fromHandle(hwnd);
  return core ? static_cast<void*>(core) : nullptr;
}

// The palette question over the monitors of a device context: the first
// answers for all when they share one format, else the first that is not
// palette-based ends the walk.
struct MonitorWalk {
  bool sameFormat, nonPalette = false;
};
// Returning false ends the enumeration. With one shared format the first monitor settles it; with
// mixed formats, a palette monitor followed by a non-palette one takes two calls, the second
// setting nonPalette and stopping.
BOOL CALLBACK walkMonitor(HMONITOR, HDC monitorDc, LPRECT, LPARAM data) {
  auto* w = reinterpret_cast<MonitorWalk*>(data);
  if (!(GetDeviceCaps(monitorDc, RASTERCAPS) & RC_PALETTE)) w->nonPalette = true;
  return !(w->sameFormat || w->nonPalette);
}

// Makes only the C++ object; createKindWindow gives it its native window afterwards. kPlain lands
// in the default case, while kStatic and kGroupBox never get here because the caller makes those
// itself.
QvCWnd* makeWindow(TsWidgetRec* widget, TsWindowSystem::Kind kind) {
  using Kind = TsWindowSystem::Kind;
  switch (kind) {
    case Kind::kColorCell:
      return new QvCColorWnd(widget);
    case Kind::kView:
      return new QvCView(widget);
    case Kind::kDrawing:
      return new QvCDrawWnd(widget);
    case Kind::kGraphics:
      return new QvCGWnd(widget);
    case Kind::kPseudo:
      return new QvCPseudoWnd(widget);
    case Kind::kScrolled:
      return new QvCScrollWnd(widget);
    case Kind::kBrowseButton:
      return new QvCBrowseButton(widget);
    default:
      return new QvCWnd(widget);
  }
}

// With these flags SetWindowPos changes the stacking order alone: the zero position and size
// passed with them are ignored, and the window is not activated.
constexpr UINT kStackFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

class QvWindowSystem : public TsWindowSystem {
 public:
  void* createWidgetWindow(TsWidgetRec* widget, void* parent, const std::u16string& name,
                           std::uint32_t style, int x, int y, int width, int height,
                           int id) override {
    // A RECT holds edges, not a size: x 10 with width 30 gives left 10 and right 40.
    RECT r{x, y, x + width, y + height};
    QvCWnd* w = qvCreateWidgetWindow(widget, hwndOf(parent), name, style, r, static_cast<UINT>(id));
    return w ? static_cast<void*>(static_cast<QvCCore*>(w)) : nullptr;
  }
  void destroyWindow(void* window) override {
    // A window may have gone with its parent already.
    if (!window || !QvCCore::isLive(coreOf(window))) return;
    if (fw::Window* w = coreOf(window)->nativeWindow(); w && w->handle()) w->destroyWindow();
  }
  void clearWidget(void* window) override {
    // The window can outlive its widget. With the pointer nulled, handlers such as
    // QvCColorWnd::onColorErase can tell that there is nothing left to draw for.
    if (window && QvCCore::isLive(coreOf(window))) coreOf(window)->widget = nullptr;
  }
  void setDefaultCursor(void* window, void* cursor) override {
    coreOf(window)->SetDefaultCursor(static_cast<HCURSOR>(cursor));
  }
  void setOverrideCursor(void* window, void* cursor) override {
    coreOf(window)->SetOverrideCursor(static_cast<HCURSOR>(cursor));
  }
  void show(void* window, bool on) override {
    ShowWindow(hwndOf(window), on ? SW_SHOWNORMAL : SW_HIDE);
  }
  bool isVisible(void* window) override { return IsWindowVisible(hwndOf(window)) != 0; }
  void invalidate(void* window) override { qvInvalidateShown(hwndOf(window)); }
  void redrawFrame(void* window) override {
    // The null check matters: RedrawWindow takes a null handle to mean the desktop window.
    if (HWND h = hwndOf(window)) RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
  void setGeometry(void* window, int x, int y, int width, int height) override {
    // SWP_FRAMECHANGED makes the window recompute its frame even when the size stays the same, and
    // SWP_NOZORDER makes the null insert-after handle ignored.
    SetWindowPos(hwndOf(window), nullptr, x, y, width, height,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  void enable(void* window, bool on) override { EnableWindow(hwndOf(window), on); }
  void stack(void* window, Stack how, void* relative) override {
    HWND after = HWND_TOP;
    switch (how) {
      case Stack::kTop:
        after = HWND_TOP;
        break;
      case Stack::kBottom:
        after = HWND_BOTTOM;
        break;
      case Stack::kTopmost:
        after = HWND_TOPMOST;
        break;
      case Stack::kNotTopmost:
        after = HWND_NOTOPMOST;
        break;
      case Stack::kAfter:
        // A null relative gives a null handle, which has the same value as HWND_TOP, so the window
        // then goes to the top.
        after = hwndOf(relative);
        break;
    }
    SetWindowPos(hwndOf(window), after, 0, 0, 0, 0, kStackFlags);
  }
  bool stackAbove(void* window, void* sibling) override {
    // SetWindowPos can only put a window below another, so going above the sibling means going
    // below whatever is now above it. From the top, A, sibling, window becomes A, window, sibling.
    // When the sibling is already topmost nothing moves and the result is false; when the window
    // is already directly above it, the move is skipped.
    HWND previous = GetWindow(hwndOf(sibling), GW_HWNDPREV);
    if (!previous) return false;
    HWND self = hwndOf(window);
    if (previous != self) SetWindowPos(self, previous, 0, 0, 0, 0, kStackFlags);
    return true;
  }
  void circulateChildren(void* window, bool up) override {
    HWND first = GetWindow(hwndOf(window), GW_CHILD);
    if (!first) return;
    // GW_CHILD gave the top child. From the top, A, B, C becomes C, A, B when going up and B, C, A
    // when going down.
    if (up)
      SetWindowPos(GetWindow(first, GW_HWNDLAST), HWND_TOP, 0, 0, 0, 0, kStackFlags);
    else
      SetWindowPos(first, HWND_BOTTOM, 0, 0, 0, 0, kStackFlags);
  }
  // GetParent gives the owner for an owned top-level window, and the result is null when the
  // handle has no core of this layer.
  void* parentWindow(void* window) override { return windowOf(GetParent(hwndOf(window))); }
  void setUserData(void* window, const char* name) override {
    // Only the pointer is stored, not the characters, so the name must stay valid for as long as
    // the window's user data may be read.
    SetWindowLongPtrW(hwndOf(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(name));
  }
  bool isActive(void* window) override { return GetActiveWindow() == hwndOf(window); }
  void setFocus(void* window) override { SetFocus(hwndOf(window)); }

  void* createKindWindow(TsWidgetRec* widget, Kind kind, void* parent, const std::u16string& text,
                         std::uint32_t style, std::uint32_t exStyle, int x, int y, int width,
                         int height, int id) override {
    RECT r{x, y, x + width, y + height};
    // Copied unit by unit: wchar_t is a UTF-16 unit on Windows, so surrogate pairs survive.
    std::wstring wide(text.begin(), text.end());
    HWND p = hwndOf(parent);
    // Registered once, on the first call, and shared by all kinds that are not system controls.
    // Without CS_DBLCLKS their windows would get no double-click messages.
    static const wchar_t* className =
        fw::Window::registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
    switch (kind) {
      case Kind::kStatic: {
        auto* w = new QvCStatic(widget);
        if (!w->createEx(exStyle, WC_STATICW, wide.c_str(), style, r, p, static_cast<UINT>(id))) {
          delete w;
          return nullptr;
        }
        return static_cast<QvCCore*>(w);
      }
      case Kind::kColorCell:
      case Kind::kView:
      case Kind::kDrawing:
      case Kind::kGraphics:
      case Kind::kPseudo:
      case Kind::kScrolled:
      case Kind::kBrowseButton:
      case Kind::kPlain: {
        QvCWnd* w = makeWindow(widget, kind);
        // Set before createEx, because creating a window already sends it messages before the call
        // returns.
        if (auto* g = dynamic_cast<QvCGWnd*>(w)) g->SetFixedRect(r);
        if (!w->createEx(exStyle, className, wide.c_str(), style, r, p, static_cast<UINT>(id))) {
          delete w;
          return nullptr;
        }
        return static_cast<QvCCore*>(w);
      }
      case Kind::kGroupBox: {
        auto* w = new QvCGroupBox(widget);
        if (!w->createEx(exStyle, WC_BUTTONW, wide.c_str(), style, r, p, static_cast<UINT>(id))) {
          delete w;
          return nullptr;
        }
        return static_cast<QvCCore*>(w);
      }
    }
    return nullptr;
  }
  void setText(void* window, const std::u16string& text) override {
    qvSetWindowText(hwndOf(window), std::wstring(text.begin(), text.end()));
  }
  void setFont(void* window, void* font) override {
    qvSetFont(hwndOf(window), static_cast<HFONT>(font));
  }
  void replaceStyle(void* window, std::uint32_t mask, std::uint32_t bits) override {
    HWND h = hwndOf(window);
    auto style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
    // The mask's bits are cleared first, then the new bits are set, even those outside the mask:
    // style 1100 with mask 0100 and bits 0001 (binary) gives 1001.
    DWORD changed = (style & ~mask) | bits;
    // An unchanged style returns early, which spares a needless repaint.
    if (changed == style) return;
    SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(changed));
    qvInvalidateShown(h);
  }
  void placeComposition(void* window, int x, int y) override {
    if (HWND h = hwndOf(window)) imm().SetCompositionWindow(h, POINT{x, y});
  }
  void resetComposition(void* window) override {
    if (HWND h = hwndOf(window)) imm().ResetCompositionWindow(h);
  }
  // Bound once, on first use.
  static QvCIMM& imm() {
    static QvCIMM bound;
    return bound;
  }
  void replaceExStyle(void* window, std::uint32_t mask, std::uint32_t bits) override {
    HWND h = hwndOf(window);
    if (!h) return;
    auto style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
    DWORD changed = (style & ~mask) | bits;
    if (changed == style) return;
    SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    qvInvalidateShown(h);
  }
  void setTextColor(void* window, std::uint32_t color) override {
    // Only static text windows take a colour; for other kinds, and for null, the cast gives null
    // and the call does nothing.
    if (auto* s = dynamic_cast<QvCStatic*>(coreOf(window))) s->setTextColor(color);
  }
  bool nonPaletteDisplay(void* window) override {
    HWND h = hwndOf(window);
    // A replaced answer wins before the real display is asked.
    if (qvSeams().nonPaletteDisplay) return qvSeams().nonPaletteDisplay(h);
    MonitorWalk walk{GetSystemMetrics(SM_SAMEDISPLAYFORMAT) != 0};
    // Without a device context of the window every monitor is walked.
    fw::ClientDc dc(h);
    // Given a device context, the enumeration visits only monitors that its visible region meets;
    // if there are none, the answer stays false.
    EnumDisplayMonitors(dc.handle(), nullptr, &walkMonitor, reinterpret_cast<LPARAM>(&walk));
    return walk.nonPalette;
  }
  int screenHeight() override {
    if (qvSeams().screenHeight) return qvSeams().screenHeight();
    return GetSystemMetrics(SM_CYSCREEN);
  }
  void beep() override {
    if (qvSeams().beep) return qvSeams().beep();
    MessageBeep(0);
  }
  void* handle(void* window) override { return hwndOf(window); }
};
}  // namespace

void qvInstallWindowSystem() {
  // Only the address is handed on, so the object is static to outlast every later use by the
  // toolkit.
  static QvWindowSystem system;
  TsWindowSystem::install(&system);
  qvInstallControlWindows();
  qvInstallEditWindows();
  qvInstallRichEditWindows();
  qvInstallDateTimeWindows();
  qvInstallTreeWindows();
  qvInstallHeaderBarWindows();
  qvInstallToolBarWindows();
  qvInstallNavigatorWindows();
  qvInstallGraphWindows();
  qvInstallGridWindows();
  qvInstallShellWindows();
  qvInstallMenuWindows();
  qvInstallScrollControls();
}
