// The scrolled window's decisions (portable): where its one child may sit
// in the viewport, and which of the two scroll bars show.
#pragma once

#include <cstdint>
#include <functional>

// The child's position on one axis: at most 0, and never so far back that
// a gap opens behind the child (EXTENT is its size with both borders).
std::int32_t tsScrollChildPosition(std::int64_t wanted, std::int64_t visible, std::int64_t extent);

struct TsScrollBarsInput {
  bool alwaysHorizontal = false, alwaysVertical = false;  // hasHorizontal/VerticalScrollbar
  std::int32_t widgetWidth = 0, widgetHeight = 0;
  std::int32_t childWidth = 0, childHeight = 0;  // with both borders
};
struct TsScrollBarsState {
  bool horizontalShown = false, verticalShown = false;
  std::int32_t childXPos = 0, childYPos = 0;
  std::int32_t viewWidth = 0, viewHeight = 0;  // the viewport's size (0: the widget's)
};

// Decides both bars: the horizontal one by the width available (the
// viewport's while a vertical bar takes room), then the vertical one the
// same way; when the vertical bar came or went, READVIEWPORT answers the
// new viewport size and the horizontal decision is taken once more. A
// hidden bar resets its position to 0; a shown one keeps the child's far
// edge at the viewport's. True when a bar's visibility or a position
// changed.
bool tsDecideScrollBars(const TsScrollBarsInput& in, TsScrollBarsState* state,
                        const std::function<void(TsScrollBarsState*)>& readViewport);
