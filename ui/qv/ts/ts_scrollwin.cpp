// The scrolled window's child position.
#include "ts_classes.h"
#include "ts_scrolldecide.h"

void TsScrollWinWidgetRec::scrollChildTo(int x, int y) {
  auto* child = numChildren > 0 ? dynamic_cast<TsRectObjRec*>(children[0]) : nullptr;
  if (!child) return;
  long long border = 2LL * child->borderWidth;
  int nx = tsScrollChildPosition(x, visibleWidth, child->width + border);
  int ny = tsScrollChildPosition(y, visibleHeight, child->height + border);
  childXPos = nx;
  childYPos = ny;
  child->configure(nx, ny, child->width, child->height, child->borderWidth);
}
