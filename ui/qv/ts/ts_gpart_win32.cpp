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

  void eraseBackground() override {
    HWND hwnd = static_cast<HWND>(TsWindowSystem::instance().handle(widget_->window()));
    if (hwnd) SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc_), 0);
  }

  void drawLine(const TsGCRec& gc, const TsGRect* clip, int x1, int y1, int x2, int y2) override {
    Clipped c(gc, clip);
    TsDrawLine(dc_, &c.gc, x1, y1, x2, y2);
  }
  void drawRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, clip);
    TsDrawRectangle(dc_, &c.gc, x, y, w, h);
  }
  void fillRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, clip);
    TsFillRectangle(dc_, &c.gc, x, y, w, h);
  }
  void drawLines(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, clip);
    TsDrawLines(dc_, &c.gc, p, n);
  }
  void drawPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, clip);
    TsDrawPolygon(dc_, &c.gc, p, n);
  }
  void fillPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, clip);
    TsFillPolygon(dc_, &c.gc, p, n);
  }
  void drawArc(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, clip);
    TsDrawArc(widget_, dc_, &c.gc, x, y, w, h, a1, a2);
  }
  void drawPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, clip);
    TsDrawPie(widget_, dc_, &c.gc, x, y, w, h, a1, a2);
  }
  void fillPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, clip);
    TsFillPie(widget_, dc_, &c.gc, x, y, w, h, a1, a2);
  }
  void fillEllipse(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, clip);
    TsFillEllipse(dc_, &c.gc, x, y, w, h);
  }
  void drawString(const TsGCRec& gc, const TsGRect* clip, int x, int y, const char* text,
                  bool opaque) override {
    Clipped c(gc, clip);
    TsDrawString(dc_, &c.gc, x, y, text, opaque ? kTsTextOpaque : kTsTextTransparent);
  }
  void drawEtchedLine(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h,
                      int type) override {
    Clipped c(gc, clip);
    TsDrawEtchedLine(widget_, dc_, &c.gc, x, y, w, h, type);
  }
  void drawImage(const TsGCRec& gc, const TsGRect* clip, TsImageRec* image, int x, int y, int w,
                 int h, TsPixel background) override {
    Clipped c(gc, clip);
    TsDrawImage(dc_, &c.gc, image, x, y, w, h, background);
  }

 private:
  struct Clipped {
    Clipped(const TsGCRec& from, const TsGRect* clip) : gc(from) {
      if (!clip) return;
      region = CreateRectRgn(clip->left, clip->top, clip->right, clip->bottom);
      gc.edit(kTsGCClipRegion).clipRegion = region;
    }
    ~Clipped() {
      if (region) DeleteObject(region);
    }
    Clipped(const Clipped&) = delete;
    Clipped& operator=(const Clipped&) = delete;
    TsGCRec gc;
    HRGN region = nullptr;
  };

  TsWidgetRec* widget_;
  HDC dc_;
};

}  // namespace

TsGCanvas* tsNewWindowCanvas(TsWidgetRec* widget, void* dc) {
  if (!widget || !dc || !widget->isRealized()) return nullptr;
  return new WindowCanvas(widget, static_cast<HDC>(dc));
}
