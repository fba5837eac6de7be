// The header bar's window, its flicker-free painting and the header bar
// windows the toolkit's widget asks for.
#include "qv_headerbar.h"

#include "qv_barsize.h"
#include "ts_headerbar.h"

namespace {
constexpr int kTextInset = 5;  // the title's room from the left and right edges

QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
QvCHeaderBar* barOf(void* window) {
  // The pointer must be one that create returned, since coreOf casts it back unchecked; a core
  // that is no header bar gives null, and the callers then do nothing.
  return window ? dynamic_cast<QvCHeaderBar*>(coreOf(window)) : nullptr;
}

// A memory device context over RECT of TARGET: what is drawn into it
// reaches TARGET in one copy when it goes, so the bar does not flicker.
// When TARGET prints, the drawing goes to TARGET itself.
class CFlickerFree {
 public:
  // Ends in one of two states: memory_ set, with drawing buffered until the destructor, or memory_
  // null, with dc_ being the target itself. Without a rectangle the target's clip box is used.
  CFlickerFree(HDC target, const RECT* rect) : target_(target) {
    if (rect) {
      rect_ = *rect;
    } else {
      GetClipBox(target, &rect_);
    }
    // memory_ stays null on a printer, so the destructor has nothing to copy or free.
    if (GetDeviceCaps(target, TECHNOLOGY) == DT_RASPRINTER) {
      dc_ = target;
      return;
    }
    // Bitmaps are measured in device pixels while rect_ is in logical units, so a converted copy
    // gives the size and rect_ stays logical for the fill and the final copy.
    RECT device = rect_;
    LPtoDP(target, reinterpret_cast<POINT*>(&device), 2);
    memory_ = CreateCompatibleDC(target);
    bitmap_ =
        CreateCompatibleBitmap(target, device.right - device.left, device.bottom - device.top);
    if (!memory_ || !bitmap_) {  // no memory context: draw straight
      if (bitmap_) DeleteObject(bitmap_);
      if (memory_) DeleteDC(memory_);
      memory_ = nullptr;
      bitmap_ = nullptr;
      dc_ = target;
      return;
    }
    // The original bitmap is kept because ours cannot be deleted while it is selected into a
    // context.
    previous_ = SelectObject(memory_, bitmap_);
    SetMapMode(memory_, GetMapMode(target));
    // Moves the origin so that callers draw with the target's own coordinates: with a rectangle
    // starting at (10, 5), a point drawn at (10, 5) lands on the bitmap's pixel (0, 0).
    SetWindowOrgEx(memory_, rect_.left, rect_.top, nullptr);
    // A new bitmap's content is undefined, and the whole rectangle is copied at the end, so it is
    // first filled with the target's background colour.
    HBRUSH back = CreateSolidBrush(GetBkColor(target));
    FillRect(memory_, &rect_, back);
    DeleteObject(back);
    dc_ = memory_;
  }
  // Copies first, then puts the old bitmap back, and only then deletes the bitmap and the context.
  // The target must still be valid at this point.
  ~CFlickerFree() {
    if (!memory_) return;
    BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
           memory_, rect_.left, rect_.top, SRCCOPY);
    SelectObject(memory_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
  }
  CFlickerFree(const CFlickerFree&) = delete;
  CFlickerFree& operator=(const CFlickerFree&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC target_;
  HDC dc_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  RECT rect_{};
};
}  // namespace

// ---- QvCHeaderBar ----
const fw::MessageMap* QvCHeaderBar::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCHeaderBar::onEraseBkgnd>(WM_ERASEBKGND),
      fw::onMessage<&QvCHeaderBar::onPaint>(WM_PAINT),
      fw::onMessage<&QvCHeaderBar::onSize>(WM_SIZE),
      fw::onMessage<&QvCHeaderBar::onSetCursor>(WM_SETCURSOR),
  };
  static constexpr fw::MessageMap map{&fw::ToolBar::staticMap, entries};
  return &map;
}

QvCHeaderBar::~QvCHeaderBar() {
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
}

LRESULT QvCHeaderBar::windowProc(fw::Message& m) {
  // The hold lives until the base procedure has returned, so it spans everything the message's
  // handlers do.
  TsDestroyHold hold;
  return fw::ToolBar::windowProc(m);
}

bool QvCHeaderBar::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::ToolBar::preCreateWindow(cs);
}

// Without a parent that has a native window it fails before any member changes. A frame parent
// takes the tool bar's own creation; any other parent gets a plain child window of the tool bar
// class.
bool QvCHeaderBar::CreateBar(fw::Window* parent, DWORD style, int height) {
  if (!parent || !parent->handle()) return false;
  frameWindow_ = parent;
  height_ = height;
  textRect_ = RECT{0, 0, 0, height};
  // Made before the window, so that the first erase already finds a brush.
  backgroundBrush_ = CreateSolidBrush(backgroundColor_);
  // The title's room is the bar's client area: the fw bars keep their
  // borders outside it.
  if (auto* frame = dynamic_cast<fw::FrameWindow*>(parent))
    return createEx(frame, TBSTYLE_TRANSPARENT, style, RECT{0, 0, 0, 0}, fw::kIdToolBar);
  // A window of its own in a window that is no frame (bar mode).
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  // STYLE is split here: the bar bits are kept in barStyle_, and only the remaining bits reach the
  // native window.
  barStyle_ = style & fw::kBarAll;
  // The CCS flags stop the control from sizing and aligning itself to its parent, which would undo
  // the placement made by MoveTo.
  DWORD windowStyle = (style & ~fw::kBarAll) | WS_CHILD | TBSTYLE_TRANSPARENT | CCS_NOPARENTALIGN |
                      CCS_NORESIZE | CCS_NODIVIDER;
  if (!fw::Window::createEx(0, TOOLBARCLASSNAMEW, nullptr, windowStyle, RECT{0, 0, 0, 0},
                            parent->handle(), fw::kIdToolBar))
    return false;
  // Tells the control which TBBUTTON layout the program uses, as a tool bar created directly by
  // class name requires.
  sendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return true;
}

void QvCHeaderBar::Show(bool show) {
  if (auto* frame = dynamic_cast<fw::FrameWindow*>(frameWindow_)) {
    frame->showControlBar(this, show, false);
  } else {
    // SW_SHOWNA shows the bar without taking the activation from the current window.
    fw::Window::show(show ? SW_SHOWNA : SW_HIDE);
  }
}

// The width is read from the parent at each call, so the bar follows a resized parent only when it
// is moved again. Without a native parent the width is 0.
void QvCHeaderBar::MoveTo(int x, int y) {
  RECT client{0, 0, 0, 0};
  if (HWND parent = GetParent(handle())) GetClientRect(parent, &client);
  SetWindowPos(handle(), nullptr, x, y, client.right - client.left, height_,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Does not redraw, unlike the setters below. The rectangle holds until the next WM_SIZE, which
// rebuilds it from the window's width and the height stored here.
void QvCHeaderBar::SetTextRect(int left, int top, int right, int bottom) {
  textRect_ = RECT{left, top, right, bottom};
  height_ = bottom - top;
}

void QvCHeaderBar::redraw() {
  // RDW_ERASE is essential, because the title and background are drawn in the erase handler alone.
  // Before the window exists the setters merely store their values.
  if (handle()) RedrawWindow(handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

void QvCHeaderBar::SetTitle(const std::wstring& text) {
  title_ = text;
  redraw();
}

void QvCHeaderBar::SetTextColor(COLORREF colour) {
  textColor_ = colour;
  redraw();
}

void QvCHeaderBar::SetTextFormat(UINT flags) {
  textFormat_ = flags;
  redraw();
}

void QvCHeaderBar::SetBackgroundColor(COLORREF colour) {
  // The new brush is made before the old one goes, so a failure leaves both the brush and the
  // stored colour as they were.
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;  // keeps the brush it has
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  backgroundBrush_ = brush;
  backgroundColor_ = colour;
  redraw();
}

fw::Size QvCHeaderBar::calcFixedLayout(bool stretch, bool horizontal) {
  RECT r = windowRect();
  return stretchToFrame(fw::Size{r.right - r.left, height_}, stretch, horizontal);
}

bool QvCHeaderBar::onEraseBkgnd(fw::Message& m) {
  HDC target = reinterpret_cast<HDC>(m.wParam);
  {
    // The inner block ends the buffer's life, and thereby copies the picture to the target, before
    // the handler returns.
    CFlickerFree dc(target, &textRect_);
    FillRect(dc.dc(), &textRect_, backgroundBrush_);
    if (!title_.empty()) {
      RECT r = textRect_;
      // The inset narrows only the text: a strip from 0 to 200 is filled entirely, while the title
      // stays between 5 and 195.
      r.left += kTextInset;
      r.right -= kTextInset;
      HGDIOBJ oldFont = nullptr;
      if (HFONT f = font()) oldFont = SelectObject(dc.dc(), f);
      // Mode, colour and font are restored afterwards because the context may be the caller's own
      // when no buffer could be made.
      int oldMode = SetBkMode(dc.dc(), TRANSPARENT);
      COLORREF oldColour = ::SetTextColor(dc.dc(), textColor_);
      // The server's title is text: an '&' in it marks no mnemonic.
      DrawTextW(dc.dc(), title_.c_str(), static_cast<int>(title_.size()), &r,
                textFormat_ | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      ::SetTextColor(dc.dc(), oldColour);
      SetBkMode(dc.dc(), oldMode);
      if (oldFont) SelectObject(dc.dc(), oldFont);
    }
  }
  m.result = 0;
  return true;
}

bool QvCHeaderBar::onPaint(fw::Message& m) {
  // The bar has no buttons: the erase above is all of its painting.
  PAINTSTRUCT ps;
  // BeginPaint sends the pending erase, and the pair validates the update region; without it
  // Windows would keep sending WM_PAINT.
  BeginPaint(handle(), &ps);
  EndPaint(handle(), &ps);
  m.result = 0;
  return true;
}

bool QvCHeaderBar::onSize(fw::Message& m) {
  m.result = callDefault(m);
  // The width comes from the message but the height from height_: a client width of 300 with
  // height_ 24 gives a rectangle of 300 by 26.
  textRect_ = RECT{0, 0, static_cast<LONG>(LOWORD(m.lParam)), height_ + 2};
  return true;
}

bool QvCHeaderBar::onSetCursor(fw::Message& m) {
  // TRUE ends the cursor handling here; otherwise the default procedure chooses the cursor.
  if (OnSetCursorMessage(handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

// ---- The header bar windows ----
namespace {
class QvHeaderBarWindows : public TsHeaderBarWindows {
 public:
  void* create(TsWidgetRec* widget, void* parent, std::uint32_t style, int height) override {
    fw::Window* parentWindow = parent ? coreOf(parent)->nativeWindow() : nullptr;
    auto* bar = new QvCHeaderBar(widget);
    if (!bar->CreateBar(parentWindow, style, height)) {
      // Once a native window exists, its destruction deletes the object through postNcDestroy, so
      // deleting it here as well would free it twice.
      if (bar->handle()) {
        bar->destroyWindow();  // deletes the bar
      } else {
        delete bar;
      }
      return nullptr;
    }
    // The frame lays out its bars again so that the new one gets its room.
    if (auto* frame = dynamic_cast<fw::FrameWindow*>(parentWindow)) frame->recalcLayout();
    // QvCCore is the second base, so its address can differ from the bar's. Converting to it
    // before void* is what makes the cast in coreOf valid.
    return static_cast<void*>(static_cast<QvCCore*>(bar));
  }
  void setTitle(void* window, const std::u16string& text) override {
    if (auto* bar = barOf(window)) bar->SetTitle(std::wstring(text.begin(), text.end()));
  }
  void setTextColor(void* window, std::uint32_t colorRef) override {
    if (auto* bar = barOf(window)) bar->SetTextColor(colorRef);
  }
  void setBackgroundColor(void* window, std::uint32_t colorRef) override {
    if (auto* bar = barOf(window)) bar->SetBackgroundColor(colorRef);
  }
  void setAlignment(void* window, int alignment) override {
    // 1 centres and 2 aligns right; every other value aligns left.
    if (auto* bar = barOf(window))
      bar->SetTextFormat(alignment == 1 ? DT_CENTER : alignment == 2 ? DT_RIGHT : DT_LEFT);
  }
  void setFont(void* window, void* font) override {
    if (auto* bar = barOf(window)) bar->fw::Window::setFont(static_cast<HFONT>(font), true);
  }
  void show(void* window, bool show) override {
    if (auto* bar = barOf(window)) bar->Show(show);
  }
  void moveTo(void* window, int x, int y) override {
    if (auto* bar = barOf(window)) bar->MoveTo(x, y);
  }
  bool windowSize(void* window, int* width, int* height) override {
    return qvBarWindowSize(barOf(window), width, height);
  }
  bool clientSize(void* window, int* width, int* height) override {
    return qvBarClientSize(barOf(window), width, height);
  }
};
}  // namespace

void qvInstallHeaderBarWindows() {
  // The static object outlives this call, so the installed pointer stays valid, and a repeated
  // call installs the same object.
  static QvHeaderBarWindows windows;
  TsHeaderBarWindows::install(&windows);
}
