// The header bar's window: a coloured title strip on a tool bar without
// buttons, with its own text, colours, alignment and font. A frame docks
// it as a control bar; in any other parent (a pseudo window) it is placed
// with MoveTo. It paints through CFlickerFree, a memory device context
// copied to the window at the end of the paint.
#pragma once

#include <string>

#include "fw_frame.h"
#include "qv_core.h"

class QvCHeaderBar : public fw::ToolBar, public QvCCore {
 public:
  explicit QvCHeaderBar(TsWidgetRec* widget) : QvCCore(widget, false) {}
  ~QvCHeaderBar() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  void postNcDestroy() override { delete this; }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;

  // STYLE carries the window and bar bits; the bar is HEIGHT pixels high.
  bool CreateBar(fw::Window* parent, DWORD style, int height);
  // The frame shows or hides the bar at once.
  void Show(bool show);
  // At X, Y of the parent, as wide as its client area, HEIGHT high, shown.
  void MoveTo(int x, int y);
  void SetTextRect(int left, int top, int right, int bottom);
  // Each setter redraws the bar with its frame.
  void SetTitle(const std::wstring& text);
  void SetTextColor(COLORREF colour);
  void SetTextFormat(UINT flags);  // DrawText flags: DT_LEFT, DT_CENTER, DT_RIGHT
  void SetBackgroundColor(COLORREF colour);

  const std::wstring& title() const { return title_; }
  COLORREF textColor() const { return textColor_; }
  COLORREF backgroundColor() const { return backgroundColor_; }
  UINT textFormat() const { return textFormat_; }
  const RECT& textRect() const { return textRect_; }
  int barHeight() const { return height_; }

  // Docked: as high as the bar, as wide as the frame when stretched.
  fw::Size calcFixedLayout(bool stretch, bool horizontal) override;

 private:
  bool onEraseBkgnd(fw::Message& m);
  bool onPaint(fw::Message& m);
  bool onSize(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  void redraw();

  fw::Window* frameWindow_ = nullptr;  // the parent, not owned
  COLORREF textColor_ = RGB(255, 255, 255);
  COLORREF backgroundColor_ = RGB(128, 128, 128);
  HBRUSH backgroundBrush_ = nullptr;  // owned
  std::wstring title_;
  UINT textFormat_ = 0;
  RECT textRect_{0, 0, 0, 0};
  int height_ = 0;
};

// Installs the header bar windows of this layer for the toolkit's widgets.
void qvInstallHeaderBarWindows();
