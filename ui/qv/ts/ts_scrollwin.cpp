// The scrolled window's child position.
#include <algorithm>

#include "ts_classes.h"

void TsScrollWinWidgetRec::scrollChildTo(int x, int y) {
  auto* child = numChildren > 0 ? dynamic_cast<TsRectObjRec*>(children[0]) : nullptr;
  if (!child) return;
  // In 64 bits: sizes and positions come from the server.
  auto clampAxis = [](long long wanted, long long visible, long long extent) {
    long long lowest = std::min(0LL, visible - extent);
    return static_cast<int>(std::clamp(wanted, lowest, 0LL));
  };
  long long border = 2LL * child->borderWidth;
  int nx = clampAxis(x, visibleWidth, child->width + border);
  int ny = clampAxis(y, visibleHeight, child->height + border);
  childXPos = nx;
  childYPos = ny;
  child->configure(nx, ny, child->width, child->height, child->borderWidth);
}
