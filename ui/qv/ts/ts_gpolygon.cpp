// The toolkit's own polygon tests by the winding fill rule: a pixel belongs
// to the polygon when the polygon winds around the pixel's centre.
#include <algorithm>
#include <cstdint>

#include "ts_gpart.h"

namespace {

// Which side of the edge A-B the point (PX, PY) lies: > 0 left, < 0 right.
long double side(const TsPoint& a, const TsPoint& b, long double px, long double py) {
  return (static_cast<long double>(b.x) - a.x) * (py - a.y) -
         (px - a.x) * (static_cast<long double>(b.y) - a.y);
}

bool windsAround(const TsPoint* p, int n, long double px, long double py) {
  int winding = 0;
  for (int i = 0; i < n; ++i) {
    const TsPoint& a = p[i];
    const TsPoint& b = p[(i + 1) % n];
    if (a.y <= py) {
      if (b.y > py && side(a, b, px, py) > 0) ++winding;
    } else if (b.y <= py && side(a, b, px, py) < 0) {
      --winding;
    }
  }
  return winding != 0;
}

// Whether the segment A-B passes through the open rectangle (clipped by
// its four sides, parameters kept strictly inside).
bool segmentEntersOpenRect(const TsPoint& a, const TsPoint& b, long double left, long double top,
                           long double right, long double bottom) {
  long double t0 = 0, t1 = 1;
  const long double dx = static_cast<long double>(b.x) - a.x,
                    dy = static_cast<long double>(b.y) - a.y;
  auto clip = [&](long double p, long double q) {
    if (p == 0) return q > 0;
    long double r = q / p;
    if (p < 0) {
      if (r > t0) t0 = r;
    } else if (r < t1) {
      t1 = r;
    }
    return t0 < t1;
  };
  return clip(-dx, a.x - left) && clip(dx, right - a.x) && clip(-dy, a.y - top) &&
         clip(dy, bottom - a.y);
}

}  // namespace

bool tsWindingContains(const TsPoint* points, int count, int x, int y) {
  if (!points || count < 3) return false;
  return windsAround(points, count, x + 0.5L, y + 0.5L);
}

bool tsWindingMeetsRect(const TsPoint* points, int count, int x, int y, int width, int height) {
  if (!points || count < 3 || width <= 0 || height <= 0) return false;
  const long double left = x, top = y, right = static_cast<long double>(x) + width,
                    bottom = static_cast<long double>(y) + height;
  // An edge through the rectangle's inside, a corner pixel or the centre
  // pixel inside the polygon, or a vertex inside the rectangle.
  for (int i = 0; i < count; ++i) {
    const TsPoint& a = points[i];
    if (left < a.x && a.x < right && top < a.y && a.y < bottom) return true;
    if (segmentEntersOpenRect(a, points[(i + 1) % count], left, top, right, bottom)) return true;
  }
  const long double cx[] = {left + 0.5L, right - 0.5L, left + width / 2.0L};
  const long double cy[] = {top + 0.5L, bottom - 0.5L, top + height / 2.0L};
  for (long double px : cx)
    for (long double py : cy)
      if (windsAround(points, count, px, py)) return true;
  return false;
}
