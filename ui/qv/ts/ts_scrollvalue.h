// The value arithmetic of scroll bars and track bars (portable): range
// checks, the scroll steps with their reasons, the thumb's native position
// and pixel offset, and the track bar's tick style bits. The widgets keep
// their numbers in 32 bits as the server sends them; the sums here are
// taken in 64 bits so that no value from the server can overflow them.
#pragma once

#include <cstdint>

// Reasons of a scroll bar's scrollbarCallback.
enum TsScrollReason : std::int32_t {
  kTsScrollLineBack = 1,
  kTsScrollLineForward = 2,
  kTsScrollDragged = 4,
  kTsScrollEnded = 5,
  kTsScrollRangeChanged = 6,
  kTsScrollPageBack = 7,
  kTsScrollPageForward = 8,
  kTsScrollToMinimum = 9,
  kTsScrollToMaximum = 10,
};

// The call data of scrollbarCallback.
struct TsScrollCallData {
  std::int32_t reason;
  std::int32_t value;
};

// The numeric resources of a scroll bar.
struct TsScrollValues {
  std::int32_t minimum = 0, maximum = 100, sliderValue = 0, sliderSize = 0;
  std::int32_t increment = 1, pageIncrement = 10;
};

// The largest magnitude the server's numbers may have.
inline constexpr std::int32_t kTsScrollLimit = 32767;

struct TsScrollRange {
  // The server's name of the first number outside -32767 to 32767 (checked
  // in the order minimum, maximum, increment, pageIncrement, sliderSize,
  // sliderValue), or null.
  const char* outOfRange = nullptr;
  bool clamped = false;  // the value was moved into the range
  std::int32_t rangeStart = 0, rangeEnd = 0;
  std::int64_t rangeSpan = 0;  // |maximum - minimum|
};

// Checks VALUES, makes both steps positive and clamps the value into the
// range (the numbers outside the limit are kept).
TsScrollRange tsAdjustScrollRange(TsScrollValues* values);

// The native control runs from 0 at the minimum to the span at the
// maximum: the position of VALUE.
std::int64_t tsScrollNativePosition(std::int32_t value, std::int32_t minimum);

enum class TsScrollStep {
  kLineBack,
  kLineForward,
  kPageBack,
  kPageForward,
  kToMinimum,
  kToMaximum
};

// The value after STEP, moving towards the minimum or the maximum whatever
// their order and never past them; false (VALUE untouched) when the value
// already is at that end. REASON gets the step's reason.
bool tsScrollStepValue(const TsScrollValues& values, TsScrollStep step, std::int32_t* value,
                       std::int32_t* reason);

// The value of the thumb at native POSITION: the maximum once the thumb
// (sliderSize) reaches it; false when the position lies outside the range.
bool tsScrollPositionValue(const TsScrollValues& values, std::int64_t position,
                           std::int32_t* value);

// The pixel offset of a track bar's thumb centre along a bar LENGTH pixels
// long: 0 for a length of 28 or an empty span.
std::int32_t tsTrackThumbOffset(std::int32_t length, std::int32_t value, std::int32_t minimum,
                                std::int64_t span);

// The track bar's tick style bits (within kTsTickStyleMask) for TICKSTYLE.
inline constexpr std::uint32_t kTsTickStyleMask = 0x1D;
std::uint32_t tsTickStyleBits(std::int32_t tickStyle);
