// The menu button's text and triangle rectangles.
#include "qv_mbuttongeom.h"

namespace {
// 0.6 of V, truncated toward zero.
int sixTenths(int v) { return v * 6 / 10; }
}  // namespace

// The two unnamed margins do not enter, as the text and triangle are centred in the full height.
// For a 100 by 30 button with font height 16, leading and descent 3 and side margins 4, k is 10
// and the unit 6. Left to right, the text ends at 78 and the triangle box runs from 83 to 96.
QvMenuButtonLayout qvMenuButtonLayout(int width, int height, int fontHeight, int internalLeading,
                                      int descent, int marginLeft, int, int marginRight, int,
                                      bool rightToLeft) {
  QvMenuButtonLayout l{};
  const int k = fontHeight - internalLeading - descent;
  l.unit = sixTenths(k);
  const int u = l.unit;
  l.text.top = (height - fontHeight) / 2 - 1;
  l.text.bottom = (height + fontHeight) / 2 - 1;
  if (rightToLeft) {
    l.text.left = marginLeft + 2 * u + 5;
    l.text.right = width - marginRight;
  } else {
    l.text.left = marginLeft - 1;
    l.text.right = width - 2 * u - marginRight - 6;
  }
  l.triangleBox.top = (height - k) / 2 - 1;
  l.triangleBox.bottom = (height + k) / 2 - 1;
  l.triangleBox.left = rightToLeft ? marginLeft - 1 : width - marginRight - 2 * u - 1;
  l.triangleBox.right = l.triangleBox.left + 2 * u + 1;
  const int x = l.triangleBox.left;
  // Four tenths down the box: with top 9 and bottom 19 the flat edge lies at 13 and the tip at 19.
  const int y = l.triangleBox.top + (l.triangleBox.bottom - l.triangleBox.top) * 4 / 10;
  l.triangle[0] = {x, y};
  l.triangle[1] = {x + 2 * u, y};
  l.triangle[2] = {x + u, y + u};
  return l;
}
