// The Windows side of graphic parts: polygon tests through a winding-rule
// region of the points, and the canvas over a window's device context.
#include <windows.h>

#include <vector>

#include "ts_draw.h"
#include "ts_gpart.h"
#include "ts_widget.h"

namespace {

// The region of the polygon (the caller deletes it), or null.
HRGN polygonRegion(const TsPoint* points, int count) {
  if (!points || count < 3) return nullptr;
  std::vector<POINT> p(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) p[static_cast<std::size_t>(i)] = POINT{points[i].x, points[i].y};
  return CreatePolygonRgn(p.data(), count, WINDING);
}

}  // namespace

bool tsPolygonContains(const TsPoint* points, int count, int x, int y) {
  HRGN region = polygonRegion(points, count);
  if (!region) return false;
  bool inside = PtInRegion(region, x, y) != 0;
  DeleteObject(region);
  return inside;
}

bool tsPolygonMeetsRect(const TsPoint* points, int count, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  HRGN region = polygonRegion(points, count);
  if (!region) return false;
  TsGRect g = tsGRectOf(x, y, width, height);
  RECT r{g.left, g.top, g.right, g.bottom};
  bool meets = RectInRegion(region, &r) != 0;
  DeleteObject(region);
  return meets;
}

namespace {

// Each call copies the context with a clip region of its own.
class WindowCanvas : public TsGCanvas {
 public:
  WindowCanvas(TsWidgetRec* widget, HDC dc) : widget_(widget), dc_(dc) {}
  ~WindowCanvas() override {
    if (region_) DeleteObject(region_);
  }
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  void eraseBackground() override {
    HWND hwnd = static_cast<HWND>(TsWindowSystem::instance().handle(widget_->window()));
    if (hwnd) SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc_), 0);
  }

  void drawLine(const TsGCRec& gc, const TsGRect* clip, int x1, int y1, int x2, int y2) override {
    Clipped c(gc, this, clip);
    TsDrawLine(dc_, &c.gc, x1, y1, x2, y2);
  }
  void drawRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, this, clip);
    TsDrawRectangle(dc_, &c.gc, x, y, w, h);
  }
  void fillRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, this, clip);
    TsFillRectangle(dc_, &c.gc, x, y, w, h);
  }
  void drawLines(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, this, clip);
    TsDrawLines(dc_, &c.gc, p, n);
  }
  void drawPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, this, clip);
    TsDrawPolygon(dc_, &c.gc, p, n);
  }
  void fillPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, this, clip);
    TsFillPolygon(dc_, &c.gc, p, n);
  }
  void drawArc(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, this, clip);
    TsDrawArc(widget_, dc_, &c.gc, x, y, w, h, a1, a2);
  }
  void drawPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, this, clip);
    TsDrawPie(widget_, dc_, &c.gc, x, y, w, h, a1, a2);
  }
  void fillPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, this, clip);
    TsFillPie(widget_, dc_, &c.gc, x, y, w, h, a1, a2);
  }
  void fillEllipse(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, this, clip);
    TsFillEllipse(dc_, &c.gc, x, y, w, h);
  }
  void drawString(const TsGCRec& gc, const TsGRect* clip, int x, int y, const char* text,
                  bool opaque) override {
    Clipped c(gc, this, clip);
    TsDrawString(dc_, &c.gc, x, y, text, opaque ? kTsTextOpaque : kTsTextTransparent);
  }
  void drawEtchedLine(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h,
                      int type) override {
    Clipped c(gc, this, clip);
    TsDrawEtchedLine(widget_, dc_, &c.gc, x, y, w, h, type);
  }
  void drawImage(const TsGCRec& gc, const TsGRect* clip, TsImageRec* image, int x, int y, int w,
                 int h, TsPixel background) override {
    Clipped c(gc, this, clip);
    TsDrawImage(dc_, &c.gc, image, x, y, w, h, background);
  }

 private:
  // The context with the clip region of CLIP; one region serves every call
  // of a pass with the same clip (most of them: the update area).
  struct Clipped {
    Clipped(const TsGCRec& from, WindowCanvas* canvas, const TsGRect* clip) : gc(from) {
      if (clip) gc.edit(kTsGCClipRegion).clipRegion = canvas->regionOf(*clip);
    }
    TsGCRec gc;
  };
  HRGN regionOf(const TsGRect& clip) {
    if (!region_ || clip.left != clipped_.left || clip.top != clipped_.top ||
        clip.right != clipped_.right || clip.bottom != clipped_.bottom) {
      if (region_) DeleteObject(region_);
      region_ = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
      clipped_ = clip;
    }
    return region_;
  }

  HRGN region_ = nullptr;
  TsGRect clipped_{};
  TsWidgetRec* widget_;
  HDC dc_;
};

}  // namespace

TsGCanvas* tsNewWindowCanvas(TsWidgetRec* widget, void* dc) {
  if (!widget || !dc || !widget->isRealized()) return nullptr;
  return new WindowCanvas(widget, static_cast<HDC>(dc));
}
