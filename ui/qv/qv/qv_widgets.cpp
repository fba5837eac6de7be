// The windows of the first widget kinds: the static text and the colour
// cell, and the answers of the display that tests replace.
#include "qv_core.h"
#include "ts_display.h"

// The seams are made on the first call and shared by reference, so an answer set by one caller
// holds for all later ones until it is set back.
QvDisplaySeams& qvSeams() {
  static QvDisplaySeams seams;
  return seams;
}

const fw::MessageMap* QvCStatic::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectMessage<&QvCStatic::onCtlColor>(fw::kCtlColorAny),
  };
  static constexpr fw::MessageMap map{&fw::Window::staticMap, entries};
  return &map;
}

LRESULT QvCStatic::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::Static::windowProc(m);
}

bool QvCStatic::onCtlColor(fw::Message& m) {
  // The map entry takes the whole range of control colour messages, so the others must be turned
  // away here.
  if (m.msg != WM_CTLCOLORSTATIC) return false;
  HDC dc = reinterpret_cast<HDC>(m.wParam);
  COLORREF text =
      textColor_ == TsWindowSystem::kSystemTextColor ? GetSysColor(COLOR_WINDOWTEXT) : textColor_;
  SetTextColor(dc, text);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // The brush belongs to the system and must not be deleted; its colour matches the text
  // background set above.
  m.result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  return true;
}

const fw::MessageMap* QvCColorWnd::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCColorWnd::onColorErase>(WM_ERASEBKGND),
  };
  static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
  return &map;
}

bool QvCColorWnd::onColorErase(fw::Message& m) {
  // QvWindowSystem::clearWidget can null the widget while the window still exists.
  if (!widget) {
    m.result = 0;
    return true;
  }
  HDC dc = reinterpret_cast<HDC>(m.wParam);
  QvSelectSharedPalette(dc);
  RECT r;
  GetClientRect(fw::Window::handle(), &r);
  HBRUSH black = CreateSolidBrush(static_cast<COLORREF>(TsColorTable::instance().allocPixel(0)));
  FillRect(dc, &r, black);
  DeleteObject(black);
  int border = static_cast<int>(widget->borderWidth);
  InflateRect(&r, -border, -border);
  // A cell 10 wide with a border of 5 has no inside left and stays all border colour.
  if (r.right > r.left && r.bottom > r.top) {
    HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(widget->background));
    FillRect(dc, &r, fill);
    DeleteObject(fill);
  }
  m.result = 1;
  return true;
}
