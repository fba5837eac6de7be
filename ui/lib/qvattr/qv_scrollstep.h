// The step of a scrolled window's scroll bar (portable): where a scroll
// request moves the bar's position. The window then sets the bar, which
// clamps the position to its range, and moves the child the other way.
#pragma once

#include <cstdint>

// The scroll request codes of the platform's scroll messages.
enum QvScrollCode : int {
  kQvScrollLineBack = 0,     // line up or left
  kQvScrollLineForward = 1,  // line down or right
  kQvScrollPageBack = 2,
  kQvScrollPageForward = 3,
  kQvScrollThumbPosition = 4,
  kQvScrollThumbTrack = 5,
  kQvScrollToMinimum = 6,  // top or left
  kQvScrollToMaximum = 7,  // bottom or right
  kQvScrollEnd = 8,        // and every larger code: no move
};

// The line step when the widget's line increment is 0.
inline constexpr int kQvDefaultLineStep = 15;

struct QvScrollRequest {
  int code;
  std::uint32_t thumb;  // the message's position (only its low 16 bits count)
  int position;         // the bar's current position
  int minimum, maximum;
  int lineIncrement;  // 0: 15
  int pageIncrement;  // 0: VISIBLE
  int visible;        // the visible width or height in the bar's direction
};

// The new position; the current one when the request moves nothing. Sums
// are kept within the range of int.
int qvScrollStepPosition(const QvScrollRequest& request);
