/*
 * Turns a scroll request into a new bar position, first replacing zero increments by their
 * defaults and then choosing by the request code.
 */
#include "qv_scrollstep.h"

#include <algorithm>
#include <climits>

namespace {
// The sum is formed in long long, so a step past INT_MAX stops there instead of overflowing.
int offset(int position, long long step) {
  return static_cast<int>(std::clamp(position + step, static_cast<long long>(INT_MIN),
                                     static_cast<long long>(INT_MAX)));
}
}  // namespace

int qvScrollStepPosition(const QvScrollRequest& r) {
  long long line = r.lineIncrement != 0 ? r.lineIncrement : kQvDefaultLineStep;
  long long page = r.pageIncrement != 0 ? r.pageIncrement : r.visible;
  switch (r.code) {
    case kQvScrollLineBack:
      return offset(r.position, -line);
    case kQvScrollLineForward:
      return offset(r.position, line);
    case kQvScrollPageBack:
      return offset(r.position, -page);
    case kQvScrollPageForward:
      return offset(r.position, page);
    case kQvScrollThumbPosition:
    case kQvScrollThumbTrack:
      // 0x12345 gives 0x2345, so the result lies between 0 and 65535.
      return static_cast<int>(r.thumb & 0xFFFF);
    case kQvScrollToMinimum:
      return r.minimum;
    case kQvScrollToMaximum:
      return r.maximum;
    default:
      return r.position;
  }
}
