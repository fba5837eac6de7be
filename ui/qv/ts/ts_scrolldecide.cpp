// The scrolled window's decisions.
#include "ts_scrolldecide.h"

#include <algorithm>

// Works out, from sizes alone, where a scrolled child may sit and which bars show, touching no
// window itself. tsDecideScrollBars runs decideAxis for each direction and calls back for a fresh
// viewport size when the vertical bar changes; tsScrollChildPosition separately limits a wanted
// position.
std::int32_t tsScrollChildPosition(std::int64_t wanted, std::int64_t visible, std::int64_t extent) {
  // In 64 bits: sizes and positions come from the server.
  if (extent < visible - wanted) wanted = visible - extent;  // no gap behind the child
  // Must follow the gap test: a child of 60 in a view of 100 gets 40 there and is brought back to
  // 0.
  wanted = std::min<std::int64_t>(wanted, 0);
  return static_cast<std::int32_t>(std::max<std::int64_t>(wanted, INT32_MIN));
}

namespace {
// One axis: SHOWN and POS are the bar's state, AVAILABLE the room for a
// child of EXTENT.
void decideAxis(bool always, std::int64_t available, std::int64_t extent, bool* shown,
                std::int32_t* pos) {
  // A forced bar keeps its position even when the child fits.
  if (always) {
    *shown = true;
    return;
  }
  bool fits = extent <= available;
  if (*shown) {
    if (fits) {
      *shown = false;
      *pos = 0;
    } else {
      *pos = static_cast<std::int32_t>(std::max<std::int64_t>(*pos, available - extent));
    }
  } else if (!fits) {
    *shown = true;
  }
}
}  // namespace

bool tsDecideScrollBars(const TsScrollBarsInput& in, TsScrollBarsState* s,
                        const std::function<void(TsScrollBarsState*)>& readViewport) {
  const TsScrollBarsState before = *s;
  auto view = [&](bool width) -> std::int64_t {
    std::int32_t v = width ? s->viewWidth : s->viewHeight;
    return v != 0 ? v : (width ? in.widgetWidth : in.widgetHeight);
  };
  auto horizontal = [&] {
    std::int64_t available = in.widgetHeight < in.childHeight ? view(true) : in.widgetWidth;
    decideAxis(in.alwaysHorizontal, available, in.childWidth, &s->horizontalShown, &s->childXPos);
  };
  horizontal();
  std::int64_t available = in.widgetWidth < in.childWidth ? view(false) : in.widgetHeight;
  decideAxis(in.alwaysVertical, available, in.childHeight, &s->verticalShown, &s->childYPos);
  if (s->verticalShown != before.verticalShown) {
    if (readViewport) readViewport(s);
    // A child 90 wide fits a widget of 100, but not the 83 a new vertical bar may leave, so the
    // horizontal bar may now be needed.
    horizontal();
  }
  return s->horizontalShown != before.horizontalShown || s->verticalShown != before.verticalShown ||
         s->childXPos != before.childXPos || s->childYPos != before.childYPos;
}
