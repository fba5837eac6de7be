// The drawing primitives through GDI.
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "ts_display.h"
#include "ts_draw.h"
#include "ts_fontset.h"
#include "ts_image.h"
#include "ts_widget.h"
#include "xcscstring.h"

namespace {
HDC dcOf(void* dc) { return static_cast<HDC>(dc); }

void applyClip(HDC dc, const TsGCRec* gc) {
  const TsGCValues& v = gc->values();
  if (!v.clipRegion) return;
  SelectClipRgn(dc, static_cast<HRGN>(v.clipRegion));
  OffsetClipRgn(dc, v.clipX, v.clipY);
}

// A pen of the context selected for the scope; put back and deleted after.
// A solid line of width 0 or 1 is drawn with a thin (cosmetic) pen when the
// caller allows it: it sets the same pixels as the context's geometric pen
// at a fraction of the cost, except that a geometric line that is neither
// horizontal nor vertical also sets its end point, which an open figure then
// sets itself (`endPoint`). Closed figures and fills come out the same; arcs
// keep the geometric pen, whose last pixel a thin arc cannot place.
class PenScope {
 public:
  enum class Thin { No, Allowed };
  PenScope(HDC dc, const TsGCRec* gc, Thin thin = Thin::No) : dc_(dc) {
    const TsPenSpec spec = gc->penSpec();
    thin_ = thin == Thin::Allowed && spec.style == TsPenStyle::Solid && spec.width <= 1;
    pen_ = thin_ ? CreatePen(PS_SOLID, 1, static_cast<COLORREF>(spec.color))
                 : static_cast<HPEN>(gc->createPen());
    previous_ = pen_ ? SelectObject(dc_, pen_) : nullptr;
  }
  ~PenScope() {
    if (pen_) {
      SelectObject(dc_, previous_);
      DeleteObject(pen_);
    }
  }
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

  // The end point of an open figure whose last segment runs from (FROM_X,
  // FROM_Y) to (X, Y), which the geometric pen sets on a slanted segment.
  void endPoint(int fromX, int fromY, int x, int y) const {
    if (!thin_ || !pen_ || fromX == x || fromY == y) return;
    MoveToEx(dc_, x, y, nullptr);
    LineTo(dc_, x + 1, y);
  }

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previous_;
  bool thin_;
};

// The fill set-up: opaque, text in the fill colour over the background (so
// pattern brushes draw their set bits in the fill colour), pen and brush.
class FillScope {
 public:
  FillScope(HDC dc, const TsGCRec* gc) : dc_(dc), pen_(dc, gc, PenScope::Thin::Allowed) {
    gc->setUpDcForFillText(dc);
    SetPolyFillMode(dc, gc->values().fillRule != 0 ? WINDING : ALTERNATE);
    brush_ = static_cast<HBRUSH>(gc->createBrush());
    previous_ =
        SelectObject(dc, brush_ ? static_cast<HGDIOBJ>(brush_) : GetStockObject(NULL_BRUSH));
  }
  ~FillScope() {
    SelectObject(dc_, previous_);
    if (brush_) DeleteObject(brush_);
  }
  FillScope(const FillScope&) = delete;
  FillScope& operator=(const FillScope&) = delete;

 private:
  HDC dc_;
  PenScope pen_;
  HBRUSH brush_;
  HGDIOBJ previous_;
};

bool drawsOnWidget(TsWidgetRec* widget, int width, int height) {
  return widget && widget->isRealized() && width > 0 && height > 0;
}

std::vector<POINT> toPoints(const TsPoint* points, int n, bool close) {
  std::vector<POINT> out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) out.push_back(POINT{points[i].x, points[i].y});
  if (close) out.push_back(out.front());
  return out;
}

void arcPoints(int x, int y, int width, int height, int angle1, int angle2, TsPoint* start,
               TsPoint* end) {
  int low = angle1 < angle2 ? angle1 : angle2, high = angle1 < angle2 ? angle2 : angle1;
  *start = tsArcPoint(x, y, width, height, low);
  *end = tsArcPoint(x, y, width, height, high);
}

// The text of the call as a wide string.
std::u16string wide(const char* text) {
  XcsCString s;
  if (text && *text) s.SetXcsString(text);
  return s.text();
}

// The advances of TsDrawCellString: one buffer for the process, a larger
// one for the call when a text needs it.
INT g_advances[100];
}  // namespace

TsPoint tsArcPoint(int x, int y, int width, int height, int angle) {
  const double t = angle * 3.14159265358979323846 / 180.0;
  const double s = std::sin(t) / height, c = std::cos(t) / width;
  const double r = std::sqrt(1.0 / (s * s + c * c));
  return TsPoint{
      static_cast<std::int32_t>(std::floor(x + width / 2.0 + r / 2 * std::cos(t) + 0.5)),
      static_cast<std::int32_t>(std::floor(y + height / 2.0 - r / 2 * std::sin(t) + 0.5))};
}

void TsDrawLine(void* target, TsGCRec* gc, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  PenScope pen(dc, gc, PenScope::Thin::Allowed);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  pen.endPoint(x1, y1, x2, y2);
}

void TsDrawRectangle(void* target, TsGCRec* gc, int x, int y, int width, int height) {
  if (width < 1 || height < 1) return;
  const TsPoint corners[] = {
      {x, y}, {x + width - 1, y}, {x + width - 1, y + height - 1}, {x, y + height - 1}, {x, y}};
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  PenScope pen(dc, gc, PenScope::Thin::Allowed);
  std::vector<POINT> p = toPoints(corners, 5, false);
  Polyline(dc, p.data(), 5);
  // A one-pixel box: the system leaves out a line's last pixel.
  if (width == 1 && height == 1) {
    MoveToEx(dc, x, y, nullptr);
    LineTo(dc, x + 1, y);
  }
}

void TsDrawLines(void* target, TsGCRec* gc, const TsPoint* points, int n) {
  if (!points || n < 2) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  PenScope pen(dc, gc, PenScope::Thin::Allowed);
  std::vector<POINT> p = toPoints(points, n, false);
  Polyline(dc, p.data(), n);
  // The last segment that has a length; none when one point is repeated.
  const POINT& last = p[static_cast<std::size_t>(n) - 1];
  for (int i = n - 2; i >= 0; --i)
    if (p[i].x != last.x || p[i].y != last.y) {
      pen.endPoint(p[i].x, p[i].y, last.x, last.y);
      break;
    }
}

void TsDrawPolygon(void* target, TsGCRec* gc, const TsPoint* points, int n) {
  if (!points || n < 2) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  PenScope pen(dc, gc, PenScope::Thin::Allowed);
  std::vector<POINT> p = toPoints(points, n, true);
  Polyline(dc, p.data(), n + 1);
}

namespace {
// The arc of TsDrawArc, with the radii of a partial pie when RADII.
void arcOutline(TsWidgetRec* widget, void* target, TsGCRec* gc, int x, int y, int width, int height,
                int angle1, int angle2, bool radii) {
  if (!drawsOnWidget(widget, width, height)) return;
  TsPoint s, e;
  arcPoints(x, y, width, height, angle1, angle2, &s, &e);
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  PenScope pen(dc, gc);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  Arc(dc, x, y, x + width, y + height, s.x, s.y, e.x, e.y);
  const int span = angle1 < angle2 ? angle2 - angle1 : angle1 - angle2;
  if (!radii || span >= 360) return;
  const int cx = x + width / 2, cy = y + height / 2;
  MoveToEx(dc, cx, cy, nullptr);
  LineTo(dc, s.x, s.y);
  MoveToEx(dc, cx, cy, nullptr);
  LineTo(dc, e.x, e.y);
}
}  // namespace

void TsDrawArc(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width, int height,
               int angle1, int angle2) {
  arcOutline(widget, dc, gc, x, y, width, height, angle1, angle2, false);
}

void TsDrawPie(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width, int height,
               int angle1, int angle2) {
  arcOutline(widget, dc, gc, x, y, width, height, angle1, angle2, true);
}

void TsDrawEllipse(TsWidgetRec* widget, void* target, TsGCRec* gc, int x, int y, int width,
                   int height) {
  if (!drawsOnWidget(widget, width, height)) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  PenScope pen(dc, gc);
  const int rx = x + width, ry = y + height / 2;
  Arc(dc, x, y, x + width, y + height, rx, ry, rx, ry);
}

void TsDrawEtchedLine(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width,
                      int height, int type) {
  if (!drawsOnWidget(widget, width, height)) return;
  const TsPixel remembered = gc->values().foreground;
  const bool replace = remembered != gc->values().background;
  if (replace)
    gc->edit(0).foreground = TsColorTable::instance().systemColorPixel(COLOR_BTNHIGHLIGHT);
  if (type == 8) {
    const TsPoint light[] = {{x, y + height - 1},
                             {x + width - 1, y + height - 1},
                             {x + width - 1, y + 1},
                             {x + 1, y + 1},
                             {x + 1, y + height - 1}};
    TsDrawLines(dc, gc, light, 5);
  } else {
    TsDrawLine(dc, gc, x, y + 1, x + width, y + 1);
  }
  if (replace) gc->edit(0).foreground = TsColorTable::instance().systemColorPixel(COLOR_BTNSHADOW);
  if (type == 8) {
    const TsPoint dark[] = {{x + width - 2, y + 2},
                            {x + width - 2, y + height - 2},
                            {x, y + height - 2},
                            {x, y},
                            {x + width, y}};
    TsDrawLines(dc, gc, dark, 5);
  } else {
    TsDrawLine(dc, gc, x, y, x + width, y);
  }
  gc->edit(0).foreground = remembered;
}

void TsFillRectangleMasked(void* target, TsGCRec* gc, int x, int y, int width, int height) {
  if (width < 1 || height < 1) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  FillScope fill(dc, gc);
  PatBlt(dc, x, y, width, height, 0xA000C9);
}

void TsFillRectangle(void* target, TsGCRec* gc, int x, int y, int width, int height) {
  if (width < 1 || height < 1) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  FillScope fill(dc, gc);
  Rectangle(dc, x, y, x + width, y + height);
}

void TsFillPolygon(void* target, TsGCRec* gc, const TsPoint* points, int n) {
  if (!points || n < 2) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  FillScope fill(dc, gc);
  std::vector<POINT> p = toPoints(points, n, false);
  Polygon(dc, p.data(), n);
}

void TsFillPie(TsWidgetRec* widget, void* target, TsGCRec* gc, int x, int y, int width, int height,
               int angle1, int angle2) {
  if (!drawsOnWidget(widget, width, height)) return;
  TsPoint s, e;
  arcPoints(x, y, width, height, angle1, angle2, &s, &e);
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  FillScope fill(dc, gc);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  Pie(dc, x, y, x + width, y + height, s.x, s.y, e.x, e.y);
}

void TsFillEllipse(void* target, TsGCRec* gc, int x, int y, int width, int height) {
  if (width < 1 || height < 1) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  FillScope fill(dc, gc);
  Ellipse(dc, x, y, x + width, y + height);
}

namespace {
// The shared text set-up of both string primitives; answers the font set
// (null when the context has none).
TsFontSetRec* setUpText(HDC dc, const TsGCRec* gc, int mode, HGDIOBJ* previousFont) {
  const TsGCValues& v = gc->values();
  applyClip(dc, gc);
  SetTextColor(dc, static_cast<COLORREF>(v.foreground));
  SetBkMode(dc, mode == kTsTextOpaque ? OPAQUE : TRANSPARENT);
  if (mode == kTsTextOpaque) SetBkColor(dc, static_cast<COLORREF>(v.background));
  TsFontSetRec* font = (gc->mask() & kTsGCFontSet) ? v.fontSet : nullptr;
  // A font the device context already holds (a painter that draws many
  // runs selects it once) needs no select and no restore.
  HGDIOBJ wanted = font ? static_cast<HGDIOBJ>(font->font()) : nullptr;
  *previousFont =
      wanted && GetCurrentObject(dc, OBJ_FONT) != wanted ? SelectObject(dc, wanted) : nullptr;
  return font;
}
}  // namespace

void TsDrawString(void* target, TsGCRec* gc, int x, int y, const char* text, int mode) {
  std::u16string w = wide(text);
  if (w.empty()) return;
  HDC dc = dcOf(target);
  HGDIOBJ previous;
  TsFontSetRec* font = setUpText(dc, gc, mode, &previous);
  const int ascent = font ? font->description().ascent : 0;
  TextOutW(dc, x, y - ascent, reinterpret_cast<LPCWSTR>(w.c_str()), static_cast<int>(w.size()));
  if (previous) SelectObject(dc, previous);
}

void TsDrawCellString(void* target, TsGCRec* gc, int x, int y, const char* text, int mode) {
  std::u16string w = wide(text);
  if (w.empty()) return;
  HDC dc = dcOf(target);
  HGDIOBJ previous;
  TsFontSetRec* font = setUpText(dc, gc, mode, &previous);
  const TsFontDescription none{};
  const TsFontDescription& d = font ? font->description() : none;
  std::vector<INT> larger;
  INT* advances = g_advances;
  if (w.size() > sizeof g_advances / sizeof g_advances[0]) {
    larger.resize(w.size());
    advances = larger.data();
  }
  int columns = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    int width = XcsCString(std::u16string(1, w[i])).GetDisplayWidth();
    if (width < 0) width = 0;
    if (width > 2) width = 2;
    advances[i] = width * d.aveCharWidth;
    columns += width;
  }
  const int top = y - d.ascent;
  RECT cells{x, top - d.externalLeading, x + d.aveCharWidth * columns, top + d.height};
  ExtTextOutW(dc, x, top, mode == kTsTextOpaque ? ETO_OPAQUE : 0, &cells,
              reinterpret_cast<LPCWSTR>(w.c_str()), static_cast<UINT>(w.size()), advances);
  if (previous) SelectObject(dc, previous);
}

void TsDrawImage(void* target, TsGCRec* gc, TsImageRec* image, int x, int y, int width, int height,
                 TsPixel background) {
  if (!image) return;
  HDC dc = dcOf(target);
  applyClip(dc, gc);
  image->draw(dc, x, y, width, height, background);
}
