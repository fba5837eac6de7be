// The status bar's busy animation window.
#include "qv_animate.h"

#include "fw_gdi.h"

namespace {
// Plays the images of a list in a loop in a small window driven by a timer. Start rewinds frame_
// to -1 and arms the timer; each tick advances frame_ and draws at once, while a paint message
// redraws the same frame through the shared draw. A stop request only sets a flag, which the tick
// past the last image acts on. The timer functions sit in one table for the whole program, so
// setTimers affects every such window.
UINT_PTR setTimer(HWND window, UINT_PTR id, UINT ms) { return SetTimer(window, id, ms, nullptr); }
void killTimer(HWND window, UINT_PTR id) { KillTimer(window, id); }
CXWndAnimate::Timers g_timers{setTimer, killTimer};
}  // namespace

void CXWndAnimate::setTimers(const Timers& timers) {
  g_timers.set = timers.set ? timers.set : setTimer;
  g_timers.kill = timers.kill ? timers.kill : killTimer;
}

const fw::MessageMap* CXWndAnimate::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&CXWndAnimate::onTimer>(WM_TIMER),
      fw::onMessage<&CXWndAnimate::onPaint>(WM_PAINT),
      fw::onMessage<&CXWndAnimate::onEraseBkgnd>(WM_ERASEBKGND),
  };
  static constexpr fw::MessageMap map{&fw::Window::staticMap, entries};
  return &map;
}

const wchar_t* CXWndAnimate::className() {
  static const wchar_t kName[] = L"X_WND_ANIMATE";
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
  return kName;
}

// The timer goes with the window.
CXWndAnimate::~CXWndAnimate() {
  if (images_) ImageList_Destroy(images_);
}

void CXWndAnimate::SetImageList(HIMAGELIST list) {
  if (images_ && images_ != list) ImageList_Destroy(images_);
  images_ = list;
}

bool CXWndAnimate::Start() {
  frame_ = -1;
  if (!handle()) return false;
  timerId_ = g_timers.set(handle(), kTimerId, kTickMs);
  stopRequested_ = false;
  running_ = true;
  show(SW_SHOWNA);
  invalidate(true);
  return true;
}

bool CXWndAnimate::onTimer(fw::Message& m) {
  m.result = 0;
  if (m.wParam != kTimerId) return true;
  ++frame_;
  {
    fw::ClientDc dc(handle());
    if (dc) draw(dc.handle());
  }
  // With three images the ticks draw frames 0, 1 and 2; the fourth makes frame_ 3, for which draw
  // paints the background alone, and the cycle ends here. Without an image list the count is 0 and
  // each tick ends a cycle.
  if (frame_ >= imageCount()) {
    // The end of a cycle: the background alone was drawn.
    if (stopRequested_) {
      g_timers.kill(handle(), timerId_);
      timerId_ = static_cast<UINT_PTR>(-1);
      running_ = false;
      invalidate(true);
      show(SW_HIDE);
    }
    frame_ = -1;
  }
  return true;
}

void CXWndAnimate::draw(HDC dc) {
  RECT r = clientRect();
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The pen must be out of the context before it is deleted. The brush is the system's own and is
  // not deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  if (images_ && frame_ >= 0 && frame_ < imageCount())
    ImageList_Draw(images_, frame_, dc, 0, 0, ILD_TRANSPARENT);
}

bool CXWndAnimate::onPaint(fw::Message& m) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle(), &ps);
  if (dc) draw(dc);
  EndPaint(handle(), &ps);
  m.result = 0;
  return true;
}

bool CXWndAnimate::onEraseBkgnd(fw::Message& m) {
  m.result = 1;  // the painting covers the window
  return true;
}
