// Where no window system is at hand: the toolkit's own polygon tests, and no
// window canvas.
#include "ts_gpart.h"

bool tsPolygonContains(const TsPoint* points, int count, int x, int y) {
  return tsWindingContains(points, count, x, y);
}
bool tsPolygonMeetsRect(const TsPoint* points, int count, int x, int y, int width, int height) {
  return tsWindingMeetsRect(points, count, x, y, width, height);
}

TsGCanvas* tsNewWindowCanvas(TsWidgetRec*, void*) { return nullptr; }
