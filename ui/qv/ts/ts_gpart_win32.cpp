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

// The canvas over a window's device context for one drawing pass.
class WindowCanvas : public TsGCanvas {
 public:
  WindowCanvas(TsWidgetRec* widget, HDC dc) : widget_(widget), dc_(dc) {}
  ~WindowCanvas() override {
    if (region_) DeleteObject(region_);
  }
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  void eraseBackground() override {
    selectClip(nullptr);  // the whole client area
    HWND hwnd = static_cast<HWND>(TsWindowSystem::instance().handle(widget_->window()));
    if (hwnd) SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc_), 0);
  }

  void drawLine(const TsGCRec& gc, const TsGRect* clip, int x1, int y1, int x2, int y2) override {
    Clipped c(gc, this, clip);
    TsDrawLine(dc_, c.gc(), x1, y1, x2, y2);
  }
  void drawRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, this, clip);
    TsDrawRectangle(dc_, c.gc(), x, y, w, h);
  }
  void fillRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, this, clip);
    TsFillRectangle(dc_, c.gc(), x, y, w, h);
  }
  void drawLines(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, this, clip);
    TsDrawLines(dc_, c.gc(), p, n);
  }
  void drawPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, this, clip);
    TsDrawPolygon(dc_, c.gc(), p, n);
  }
  void fillPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    Clipped c(gc, this, clip);
    TsFillPolygon(dc_, c.gc(), p, n);
  }
  void drawArc(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, this, clip);
    TsDrawArc(widget_, dc_, c.gc(), x, y, w, h, a1, a2);
  }
  void drawPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, this, clip);
    TsDrawPie(widget_, dc_, c.gc(), x, y, w, h, a1, a2);
  }
  void fillPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    Clipped c(gc, this, clip);
    TsFillPie(widget_, dc_, c.gc(), x, y, w, h, a1, a2);
  }
  void fillEllipse(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    Clipped c(gc, this, clip);
    TsFillEllipse(dc_, c.gc(), x, y, w, h);
  }
  void drawString(const TsGCRec& gc, const TsGRect* clip, int x, int y, const char* text,
                  bool opaque) override {
    Clipped c(gc, this, clip);
    TsDrawString(dc_, c.gc(), x, y, text, opaque ? kTsTextOpaque : kTsTextTransparent);
  }
  void drawEtchedLine(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h,
                      int type) override {
    Clipped c(gc, this, clip);
    TsDrawEtchedLine(widget_, dc_, c.gc(), x, y, w, h, type);
  }
  void drawImage(const TsGCRec& gc, const TsGRect* clip, TsImageRec* image, int x, int y, int w,
                 int h, TsPixel background) override {
    Clipped c(gc, this, clip);
    TsDrawImage(dc_, c.gc(), image, x, y, w, h, background);
  }
  void fillRectangleMasked(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w,
                           int h) override {
    Clipped c(gc, this, clip);
    TsFillRectangleMasked(dc_, c.gc(), x, y, w, h);
  }
  // What the object draws may leave another clip selected: the next call
  // selects its own again.
  void* deviceContext() override {
    clipKnown_ = false;
    return dc_;
  }

 private:
  // The context of a call clipped to CLIP. The device context keeps the
  // clip of the call before: most calls of a pass share one (the update
  // area), so it is selected again only when it changes. A context with a
  // clip region of its own still goes through a copy that carries CLIP
  // instead, as the primitives select it themselves.
  class Clipped {
   public:
    Clipped(const TsGCRec& from, WindowCanvas* canvas, const TsGRect* clip) : from_(from) {
      if (!from.values().clipRegion) {
        canvas->selectClip(clip);
        return;
      }
      copy_ = new TsGCRec(from);
      if (clip) copy_->edit(kTsGCClipRegion).clipRegion = canvas->regionOf(*clip);
      canvas->clipKnown_ = false;  // the primitive selects the context's own
    }
    ~Clipped() { delete copy_; }
    Clipped(const Clipped&) = delete;
    Clipped& operator=(const Clipped&) = delete;
    // The primitives take a context they only read.
    TsGCRec* gc() { return copy_ ? copy_ : const_cast<TsGCRec*>(&from_); }

   private:
    const TsGCRec& from_;
    TsGCRec* copy_ = nullptr;
  };
  HRGN regionOf(const TsGRect& clip) {
    if (!region_ || clip.left != clipped_.left || clip.top != clipped_.top ||
        clip.right != clipped_.right || clip.bottom != clipped_.bottom) {
      if (region_) DeleteObject(region_);
      region_ = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
      clipped_ = clip;
      clipKnown_ = false;  // a new region is not the one selected
    }
    return region_;
  }
  // Selects CLIP (null: none) into the device context unless it is there.
  void selectClip(const TsGRect* clip) {
    if (!clip) {
      if (!clipKnown_ || selected_) SelectClipRgn(dc_, nullptr);
      selected_ = false;
      clipKnown_ = true;
      return;
    }
    HRGN region = regionOf(*clip);
    if (clipKnown_ && selected_) return;
    SelectClipRgn(dc_, region);
    selected_ = true;
    clipKnown_ = true;
  }

  bool clipKnown_ = false;  // whether selected_ says what the context holds
  bool selected_ = false;   // region_ is selected (else no clip)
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
