// The value arithmetic of scroll bars and track bars.
#include "ts_scrollvalue.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Turns the server's scroll numbers into values and native positions without overflowing 32 bits.
// tsAdjustScrollRange puts a set of values in order; tsScrollStepValue and tsScrollPositionValue
// give the new value for a step or a thumb position, and tsScrollNativePosition and
// tsTrackThumbOffset go the other way. The functions share no state. A minimum above the maximum
// is allowed throughout and means a control that runs downwards.
bool outside(std::int32_t v) { return v < -kTsScrollLimit || v > kTsScrollLimit; }
std::int32_t positive(std::int32_t v) {
  // The most negative number has no positive twin: it takes the largest.
  return v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v);
}
}  // namespace

TsScrollRange tsAdjustScrollRange(TsScrollValues* v) {
  TsScrollRange r;
  // Copied before the steps are made positive, so the test sees the numbers as sent; the first
  // failure names the result.
  const struct {
    std::int32_t value;
    const char* name;
  } checks[] = {{v->minimum, "DsNminimum"},       {v->maximum, "DsNmaximum"},
                {v->increment, "DsNincrement"},   {v->pageIncrement, "DsNpageIncrement"},
                {v->sliderSize, "DsNsliderSize"}, {v->sliderValue, "DsNsliderValue"}};
  for (const auto& c : checks)
    if (outside(c.value)) {
      r.outOfRange = c.name;
      break;
    }
  v->increment = positive(v->increment);
  v->pageIncrement = positive(v->pageIncrement);
  // Sorted for the clamp and the span only: with minimum 100, maximum 0 and value 150 the value
  // becomes 100, while rangeStart stays 100 and rangeEnd 0.
  std::int32_t low = std::min(v->minimum, v->maximum), high = std::max(v->minimum, v->maximum);
  std::int32_t clamped = std::clamp(v->sliderValue, low, high);
  r.clamped = clamped != v->sliderValue;
  v->sliderValue = clamped;
  r.rangeStart = v->minimum;
  r.rangeEnd = v->maximum;
  r.rangeSpan = static_cast<std::int64_t>(high) - low;
  return r;
}

std::int64_t tsScrollNativePosition(std::int32_t value, std::int32_t minimum) {
  return std::llabs(static_cast<std::int64_t>(value) - minimum);
}

bool tsScrollStepValue(const TsScrollValues& v, TsScrollStep step, std::int32_t* value,
                       std::int32_t* reason) {
  std::int64_t by = 0;
  bool forward = false;
  switch (step) {
    case TsScrollStep::kLineBack:
      by = positive(v.increment), *reason = kTsScrollLineBack;
      break;
    case TsScrollStep::kLineForward:
      by = positive(v.increment), forward = true, *reason = kTsScrollLineForward;
      break;
    case TsScrollStep::kPageBack:
      by = positive(v.pageIncrement), *reason = kTsScrollPageBack;
      break;
    case TsScrollStep::kPageForward:
      by = positive(v.pageIncrement), forward = true, *reason = kTsScrollPageForward;
      break;
    case TsScrollStep::kToMinimum:
      *reason = kTsScrollToMinimum;
      break;
    case TsScrollStep::kToMaximum:
      forward = true, *reason = kTsScrollToMaximum;
      break;
  }
  std::int32_t target = forward ? v.maximum : v.minimum;
  // The reason is already written here, even though the value is not.
  if (v.sliderValue == target) return false;
  std::int64_t next = target;
  if (step != TsScrollStep::kToMinimum && step != TsScrollStep::kToMaximum) {
    // Towards TARGET, whichever side of the value it is on, not past it.
    bool up = target > v.sliderValue;
    // From 95 with a page of 10 and a maximum of 100 this gives 100, not 105.
    next = up ? std::min<std::int64_t>(static_cast<std::int64_t>(v.sliderValue) + by, target)
              : std::max<std::int64_t>(static_cast<std::int64_t>(v.sliderValue) - by, target);
  }
  *value = static_cast<std::int32_t>(next);
  return true;
}

bool tsScrollPositionValue(const TsScrollValues& v, std::int64_t p, std::int32_t* value) {
  std::int64_t min = v.minimum, max = v.maximum, size = v.sliderSize, at;
  if (min <= max) {
    at = min + p;
    // With range 0 to 100 and size 10, position 90 already gives 100; otherwise the thumb's own
    // length would keep the maximum out of reach.
    if (at + size >= max) at = max;
  } else {
    at = min - p;
    if (min - p - size <= max) at = max;
  }
  // A negative position that was not moved to the maximum lies before the minimum and is refused.
  if (at < std::min(min, max) || at > std::max(min, max)) return false;
  *value = static_cast<std::int32_t>(at);
  return true;
}

std::int32_t tsTrackThumbOffset(std::int32_t length, std::int32_t value, std::int32_t minimum,
                                std::int64_t span) {
  if (length == 28 || span <= 0) return 0;
  // No bar is longer than 2^24 pixels: the product stays within 64 bits.
  constexpr std::int64_t kLongest = std::int64_t{1} << 24;
  std::int64_t track = std::clamp<std::int64_t>(length, -kLongest, kLongest) - 28;
  std::int64_t at = std::min(tsScrollNativePosition(value, minimum), span);
  // Length 128, value 50 and a range of 0 to 100 give 100 * 50 / 100 + 19 = 69; multiplying first
  // keeps the fraction that dividing first would lose.
  return static_cast<std::int32_t>(track * at / span + 19);
}

std::uint32_t tsTickStyleBits(std::int32_t tickStyle) {
  switch (tickStyle) {
    case 0:
      return 0x18;  // no ticks, both sides
    case 1:
    case 4:
      return 0x05;  // automatic ticks on the top or left
    case 2:
    case 3:
      return 0x01;  // automatic ticks on the bottom or right
    default:
      return 0x09;  // automatic ticks on both sides
  }
}
