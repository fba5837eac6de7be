// The arithmetic of scrolling and tabs (both builds): the scroll bar's
// range checks and steps, the track bar's thumb offset and tick bits, the
// slider's mirror table and layout from hand-worked cases, the scrolled
// window's clamp and bar decisions, the tab labels and states.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ts_scrolldecide.h"
#include "ts_scrollvalue.h"
#include "ts_sliderlayout.h"
#include "ts_tablabels.h"

namespace {
TsScrollValues range(std::int32_t min, std::int32_t max, std::int32_t value, std::int32_t size = 0,
                     std::int32_t line = 1, std::int32_t page = 10) {
  TsScrollValues v;
  v.minimum = min, v.maximum = max, v.sliderValue = value, v.sliderSize = size;
  v.increment = line, v.pageIncrement = page;
  return v;
}
}  // namespace

// ---- Scroll bar values ----
TEST(TsScrollValue, AdjustRangeClampsAndNamesTheFirstNumberOutside) {
  // Naming a number outside and clamping the value are independent: a value of 32768 in 0..10 is
  // reported as it came in and still clamped to 10. Both 32768 and -32768 count as outside. The
  // span is the distance between the ends whatever their order, 100 for 100..0, and needs 64 bits,
  // as the full 32-bit range spans 4294967295.
  struct Case {
    TsScrollValues in;
    const char* outOfRange;
    bool clamped;
    std::int32_t value;
    std::int64_t span;
  } cases[] = {
      {range(0, 100, 150), nullptr, true, 100, 100},
      {range(0, 100, -3), nullptr, true, 0, 100},
      {range(100, 0, 80), nullptr, false, 80, 100},  // reversed: the value stays
      {range(100, 0, 120), nullptr, true, 100, 100},
      {range(5, 5, 9), nullptr, true, 5, 0},  // an empty range
      {range(-40000, 0, 0), "DsNminimum", false, 0, 40000},
      {range(0, 40000, 0), "DsNmaximum", false, 0, 40000},
      {range(0, 10, 0, 0, -40000), "DsNincrement", false, 0, 10},
      {range(0, 10, 0, 0, 1, 40000), "DsNpageIncrement", false, 0, 10},
      {range(0, 10, 0, -32768), "DsNsliderSize", false, 0, 10},
      {range(0, 10, 32768), "DsNsliderValue", true, 10, 10},
      // The first one outside in the order of the check is named.
      {range(-99999, 99999, 99999, 99999), "DsNminimum", false, 99999, 199998},
      {range(INT32_MIN, INT32_MAX, 0), "DsNminimum", false, 0, 4294967295LL},
  };
  // The case is copied because the function changes the values in place.
  for (Case c : cases) {
    TsScrollRange r = tsAdjustScrollRange(&c.in);
    // A null name means that every number was inside, so it needs its own comparison and cannot go
    // through the string one.
    if (c.outOfRange)
      EXPECT_STREQ(r.outOfRange, c.outOfRange);
    else
      EXPECT_EQ(r.outOfRange, nullptr) << r.outOfRange;
    EXPECT_EQ(r.clamped, c.clamped) << c.outOfRange;
    EXPECT_EQ(c.in.sliderValue, c.value);
    EXPECT_EQ(r.rangeSpan, c.span);
    // The start is the minimum even in a reversed range; start and end are not sorted.
    EXPECT_EQ(r.rangeStart, c.in.minimum);
    EXPECT_EQ(r.rangeEnd, c.in.maximum);
  }
}

TEST(TsScrollValue, StepsAreMadePositive) {
  // INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX. Both increments get
  // the same input because each must be made positive.
  struct Case {
    std::int32_t in, want;
  } cases[] = {{-5, 5}, {5, 5}, {0, 0}, {INT32_MIN, INT32_MAX}};
  for (const Case& c : cases) {
    TsScrollValues v = range(0, 100, 50, 0, c.in, c.in);
    tsAdjustScrollRange(&v);
    EXPECT_EQ(v.increment, c.want);
    EXPECT_EQ(v.pageIncrement, c.want);
  }
  // An increment of -5 moves a line by 5.
  TsScrollValues v = range(0, 100, 50, 0, -5);
  // The step is taken after the adjustment, which has already turned -5 into 5; 50 + 5 gives 55.
  tsAdjustScrollRange(&v);
  std::int32_t value = 0, reason = 0;
  ASSERT_TRUE(tsScrollStepValue(v, TsScrollStep::kLineForward, &value, &reason));
  EXPECT_EQ(value, 55);
}

TEST(TsScrollValue, StepsMoveTowardsTheirEndWhateverTheOrder) {
  using S = TsScrollStep;
  // The reason belongs to the step, not to the direction in which the value moves, so a reversed
  // range reports 2 for a line forward although 80 falls to 75. A step past an end stops there: 80
  // + 30 in 100..0 gives 100. In the last two rows the sum leaves 32 bits, so it has to be formed
  // in a wider type before it is held to the range.
  struct Case {
    TsScrollValues v;
    S step;
    bool moves;
    std::int32_t value, reason;
  } cases[] = {
      {range(0, 100, 50, 0, 3, 20), S::kLineBack, true, 47, 1},
      {range(0, 100, 50, 0, 3, 20), S::kLineForward, true, 53, 2},
      {range(0, 100, 50, 0, 3, 20), S::kPageBack, true, 30, 7},
      {range(0, 100, 50, 0, 3, 20), S::kPageForward, true, 70, 8},
      {range(0, 100, 50, 0, 3, 20), S::kToMinimum, true, 0, 9},
      {range(0, 100, 50, 0, 3, 20), S::kToMaximum, true, 100, 10},
      {range(0, 100, 2, 0, 3, 20), S::kLineBack, true, 0, 1},  // not past the end
      {range(0, 100, 95, 0, 3, 20), S::kPageForward, true, 100, 8},
      {range(0, 100, 0), S::kLineBack, false, 0, 1},  // at the end already
      {range(0, 100, 100), S::kToMaximum, false, 0, 10},
      // Reversed: towards the maximum lowers the value.
      {range(100, 0, 80, 0, 5, 30), S::kLineForward, true, 75, 2},
      {range(100, 0, 80, 0, 5, 30), S::kLineBack, true, 85, 1},
      {range(100, 0, 80, 0, 5, 30), S::kPageForward, true, 50, 8},
      {range(100, 0, 80, 0, 5, 30), S::kPageBack, true, 100, 7},
      {range(100, 0, 80, 0, 5, 30), S::kToMaximum, true, 0, 10},
      // Sums beyond 32 bits stay inside the range.
      {range(INT32_MIN, INT32_MAX, INT32_MAX - 1, 0, INT32_MAX), S::kLineForward, true, INT32_MAX,
       2},
      {range(INT32_MAX, INT32_MIN, INT32_MIN + 1, 0, INT32_MAX), S::kLineForward, true, INT32_MIN,
       2},
  };
  for (const Case& c : cases) {
    // When a step does not move, the reason is still set but the value is left alone: from 100 to
    // the maximum the result stays at this 0.
    std::int32_t value = 0, reason = 0;
    EXPECT_EQ(tsScrollStepValue(c.v, c.step, &value, &reason), c.moves)
        << c.v.minimum << ".." << c.v.maximum << " at " << c.v.sliderValue;
    EXPECT_EQ(value, c.value) << static_cast<int>(c.step);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(TsScrollValue, NativePositionAndThumbPositions) {
  // The native position is the distance from the minimum, so it grows from 0 in either order: 80
  // in 100..0 lies at 20. Over the full 32-bit range the distance no longer fits 32 bits.
  EXPECT_EQ(tsScrollNativePosition(80, 100), 20);  // 80 in 100..0
  EXPECT_EQ(tsScrollNativePosition(30, 0), 30);
  EXPECT_EQ(tsScrollNativePosition(INT32_MAX, INT32_MIN), 4294967295LL);
  // A position becomes minimum plus or minus itself, and once the thumb's far edge reaches the
  // maximum the value jumps there. With size 10 in 0..100, 89 stays 89 but 90 + 10 reaches 100, so
  // the result is 100; without the jump a thumb of some size could never select the maximum.
  // Reversed, 100 - 89 = 11 leaves 1 above 0 and stays, while 90 gives 0.
  struct Case {
    TsScrollValues v;
    std::int64_t position;
    bool taken;
    std::int32_t value;
  } cases[] = {
      {range(0, 100, 0, 10), 40, true, 40},
      {range(0, 100, 0, 10), 89, true, 89},
      {range(0, 100, 0, 10), 90, true, 100},  // the thumb reaches the maximum
      {range(0, 100, 0, 0), 100, true, 100},
      {range(0, 100, 0, 0), 101, true, 100},  // past the maximum: the maximum
      {range(10, 60, 0, 0), -20, false, 0},   // before the minimum: ignored
      {range(100, 0, 0, 10), 20, true, 80},
      {range(100, 0, 0, 10), 90, true, 0},  // 100 - 90 - 10 is not above 0
      {range(100, 0, 0, 10), 89, true, 11},
      {range(100, 0, 0, 0), 101, true, 0},
      {range(100, 0, 0, 0), -5, false, 0},
  };
  for (const Case& c : cases) {
    // An ignored position must leave this 0 untouched, which is what the rows marked false expect.
    std::int32_t value = 0;
    EXPECT_EQ(tsScrollPositionValue(c.v, c.position, &value), c.taken) << c.position;
    EXPECT_EQ(value, c.value) << c.v.minimum << ".." << c.v.maximum << " at " << c.position;
  }
}

TEST(TsTrackValue, ThumbOffsetAndTickBits) {
  // A length of exactly 28 or a span of 0 gives 0, not 19, so the division never meets a zero
  // span. For a length of 20 the formula gives -8 x 50 / 100 + 19 = 15. With the bound of
  // 16777216, the largest length gives 16777216 - 28 + 19 = 16777207.
  struct Case {
    std::int32_t length, value, minimum;
    std::int64_t span;
    std::int32_t want;
  } cases[] = {
      {228, 50, 0, 100, 119},  // (228 - 28) x 50 / 100 + 19
      {228, 0, 0, 100, 19},
      {228, 100, 0, 100, 219},
      {228, 80, 100, 100, 59},  // reversed: |80 - 100| = 20
      {28, 50, 0, 100, 0},
      {228, 50, 0, 0, 0},
      {20, 50, 0, 100, 15},  // shorter than 28: below 19, as the formula goes
      // Lengths are bounded to 2^24 pixels, so no product overflows.
      {INT32_MAX, INT32_MAX, INT32_MIN, 4294967295LL, 16777207},
      {INT32_MIN, INT32_MAX, INT32_MIN, 4294967295LL, -16777225},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tsTrackThumbOffset(c.length, c.value, c.minimum, c.span), c.want) << c.length;
  // The styles 1 and 4 share their bits, as do 2 and 3. Styles outside the known numbers, such as
  // -1 and 99, get the same bits as 5, so no input is refused.
  struct Tick {
    std::int32_t style;
    std::uint32_t bits;
  } ticks[] = {{0, 0x18}, {1, 0x05}, {4, 0x05},  {2, 0x01},
               {3, 0x01}, {5, 0x09}, {-1, 0x09}, {99, 0x09}};
  for (const Tick& t : ticks) {
    EXPECT_EQ(tsTickStyleBits(t.style), t.bits) << t.style;
    // No bit may lie outside the mask, so setting a tick style cannot disturb other style bits.
    EXPECT_EQ(tsTickStyleBits(t.style) & ~kTsTickStyleMask, 0u);
  }
}

// ---- Slider ----
TEST(TsSlider, MirrorTable) {
  // In the pair the first number tells min, cur and max apart and the second is the kind of
  // follower; a 0 means that the part is missing. The whole text must match, so another case, a
  // trailing blank or a newline gives {0, 0}, just as null does.
  struct Case {
    const char* text;
    TsMirror want;
  } cases[] = {
      {"min", {1, 0}},     {"min_sli", {1, 1}}, {"min_hor_sli", {1, 2}}, {"min_vert_sli", {1, 3}},
      {"cur", {2, 0}},     {"cur_sli", {2, 1}}, {"cur_hor_sli", {2, 2}}, {"cur_vert_sli", {2, 3}},
      {"max", {3, 0}},     {"max_sli", {3, 1}}, {"max_hor_sli", {3, 2}}, {"max_vert_sli", {3, 3}},
      {"sli", {0, 1}},     {"hor_sli", {0, 2}}, {"vert_sli", {0, 3}},    {nullptr, {0, 0}},
      {"", {0, 0}},        {"MIN", {0, 0}},     {"min ", {0, 0}},        {"cur_sli\n", {0, 0}},
      {"maximum", {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(tsMirrorOf(c.text), c.want) << (c.text ? c.text : "null");
  // Who follows the thumb: 1 always, 2 horizontal only, 3 vertical only.
  for (int o = 0; o < 4; ++o) {
    // The flag is the slider's direction. A kind 0 label follows in neither, so it keeps its place
    // in the row.
    EXPECT_EQ(tsFollowsThumb(o, true), o == 1 || o == 2) << o;
    EXPECT_EQ(tsFollowsThumb(o, false), o == 1 || o == 3) << o;
  }
}

TEST(TsSlider, PlaceAlongTrack) {
  // A track from 10 to 110.
  struct Case {
    // The border counts on both sides, so size 97 with border 2 takes 101 pixels and is already
    // too wide for the 100-pixel track. The halves are rounded down: 97 / 2 is 48. Size 21 takes
    // 25, so its last possible start is 110 - 25 = 85; a thumb at 97 lands exactly there, 97 - 10
    // - 2, and one at 98 is held back to it.
    int size, border, thumb, want;
  } cases[] = {
      {120, 0, 60, 0},  // wider than the track: centred on it, whatever the thumb
      {120, 0, 10, 0},  {97, 2, 100, 10},  // 10 + 50 - 48 - 2
      {20, 2, 15, 10},                     // too near the start: at the start
      {20, 2, 100, 86},                    // too near the end: ends at the end
      {20, 2, 60, 48},                     // centred on the thumb
      {21, 2, 98, 85},  {21, 2, 97, 85},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tsPlaceAlongTrack(c.size, c.border, 10, 110, c.thumb), c.want)
        << c.size << " " << c.thumb;
}

namespace {
TsSliderChild child(int w, int h, int b = 0, bool track = false, bool tracking = false) {
  TsSliderChild c;
  c.width = w, c.height = h, c.border = b, c.track = track, c.tracking = tracking;
  return c;
}
// A width or height of 0 asks for an automatic size, which the layout then works out.
TsSliderChild track(int w, int h, int b = 0) { return child(w, h, b, true); }
TsSliderChild follower(int w, int h, int b = 0) { return child(w, h, b, false, true); }
// Position and size as the layout leaves them in a child. The position is the outer corner, while
// the width and height leave the border out.
struct Box {
  int x, y, width, height;
  friend bool operator==(const Box&, const Box&) = default;
};
// Lets the test framework print a box that does not match as position and size instead of raw
// bytes. It has to stand in the namespace of Box to be found.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x << "," << b.y << " " << b.width << "x" << b.height << ")";
}
}  // namespace

TEST(TsSlider, ContentSize) {
  // Borders count twice along the row and across it: 40 + 40 + 2 x 2 = 84 wide, and 16 + 2 x 2 =
  // 20 high. In the vertical case the labels take 20 + 16 + 20 = 56 and the automatic track adds
  // 1, which makes 57.
  struct Case {
    const char* what;
    bool horizontal;
    std::vector<TsSliderChild> children;
    int width, height;
  } cases[] = {
      {"a row of two labels", true, {child(40, 20), child(40, 16, 2)}, 84, 20},
      {"the track group centred across the row",
       true,
       {child(40, 20), track(0, 0), follower(30, 14, 1), child(40, 16, 2)},
       116,
       27},
      {"vertical, the label in the row",
       false,
       {child(40, 20), track(0, 0), child(30, 14, 1), child(40, 16, 2)},
       44,
       57},
      {"an unmanaged child takes no room", true,
       [] {
         std::vector<TsSliderChild> v{child(40, 20), child(500, 500)};
         v[1].managed = false;
         return v;
       }(),
       40, 20},
      {"no children", true, {}, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that both results are written even when there are no children and the
    // answer is 0.
    int w = -1, h = -1;
    tsSliderContentSize(c.horizontal, c.children, &w, &h);
    EXPECT_EQ(w, c.width) << c.what;
    EXPECT_EQ(h, c.height) << c.what;
  }
}

// Worked by hand from the layout's steps; each case names what it shows.
TEST(TsSlider, LayoutFromHandWorkedCases) {
  // An automatic track stops one pixel short: 200 - 40 - 40 - 1 = 119. A follower sits beside the
  // track and is centred on the thumb: 50 - 15 - 1 = 34. Near the end it stops at 109 - 32 = 77.
  // Track and follower are centred as a group, (60 - 20 - 16) / 2 = 12, and the row's labels are
  // centred on the track, 12 + 10 - 8 = 14.
  struct Case {
    const char* what;
    bool horizontal;
    int width, height, thumb;
    std::vector<TsSliderChild> children;
    // Neighbours in a row too long overlap by the thinner of their two borders: with borders 1, 5
    // and 5 the starts lie 52 - 1 = 51 and 60 - 5 = 55 apart. What still does not fit hangs over
    // the slider's edges, so negative positions are expected. In the last case the track grows to
    // 76, which with its two borders equals the follower's 80.
    std::vector<Box> want;
  } cases[] = {
      {"automatic length and thickness fill the slider",
       true,
       200,
       40,
       0,
       {child(40, 20), track(0, 0), child(40, 20)},
       {{0, 10, 40, 20}, {40, 0, 119, 39}, {159, 10, 40, 20}}},
      {"automatic thickness in an odd cross length",
       false,
       41,
       100,
       0,
       {track(0, 0), child(20, 10)},
       {{0, 0, 40, 89}, {10, 89, 20, 10}}},
      {"uneven growth makes an odd thickness",
       true,
       100,
       20,
       30,
       {follower(10, 4), track(0, 0), child(30, 20)},
       {{25, 0, 10, 4}, {0, 4, 69, 13}, {69, 0, 30, 20}}},
      {"cur_hor_sli follows the thumb of a horizontal slider",
       true,
       150,
       60,
       50,
       {track(0, 20), follower(30, 14, 1), child(40, 16)},
       {{0, 12, 109, 20}, {34, 32, 30, 14}, {109, 14, 40, 16}}},
      {"near the track's start it starts there",
       true,
       150,
       60,
       5,
       {track(0, 20), follower(30, 14, 1), child(40, 16)},
       {{0, 12, 109, 20}, {0, 32, 30, 14}, {109, 14, 40, 16}}},
      {"near the track's end it ends there",
       true,
       150,
       60,
       100,
       {track(0, 20), follower(30, 14, 1), child(40, 16)},
       {{0, 12, 109, 20}, {77, 32, 30, 14}, {109, 14, 40, 16}}},
      {"in a vertical slider the same label is in the row",
       false,
       60,
       150,
       50,
       {track(20, 0), child(30, 14, 1), child(40, 16)},
       {{20, 0, 20, 117}, {14, 117, 30, 14}, {10, 133, 40, 16}}},
      {"a row too long shares borders, then shifts back",
       true,
       100,
       30,
       0,
       {child(40, 20, 2), child(40, 20, 2), child(40, 20, 2)},
       {{-14, 3, 40, 20}, {28, 3, 40, 20}, {70, 3, 40, 20}}},
      {"sharing in rounds: the thin borders first",
       true,
       100,
       20,
       0,
       {child(50, 10, 1), child(50, 10, 5), child(10, 10, 5)},
       {{-11, 4, 50, 10}, {40, 0, 50, 10}, {95, 0, 10, 10}}},
      {"fewer pixels to share than boundaries",
       true,
       113,
       16,
       0,
       {child(50, 10, 3), child(53, 10, 3)},
       {{-1, 0, 50, 10}, {54, 0, 53, 10}}},
      {"the shift keeps the track bar's far end inside",
       true,
       100,
       30,
       0,
       {child(40, 20, 2), track(60, 20, 2), child(40, 20, 2)},
       {{-24, 3, 40, 20}, {18, 3, 60, 20}, {80, 3, 40, 20}}},
      {"a track bar longer than the slider is cut to it",
       true,
       100,
       30,
       0,
       {child(10, 20), track(150, 20), child(40, 20)},
       {{-10, 5, 10, 20}, {0, 5, 100, 20}, {100, 5, 40, 20}}},
      {"a shift that would leave the track bar's end outside takes it in",
       true,
       100,
       30,
       0,
       {child(60, 20), track(80, 20)},
       {{-40, 5, 60, 20}, {20, 5, 80, 20}}},
      {"a short row is centred",
       true,
       100,
       20,
       0,
       {child(40, 10), child(20, 10)},
       {{20, 5, 40, 10}, {60, 5, 20, 10}}},
      {"a follower wider than the track is centred on it",
       true,
       100,
       40,
       60,
       {track(50, 10, 2), follower(80, 10), child(30, 10)},
       {{-2, 8, 76, 10}, {-2, 22, 80, 10}, {78, 10, 30, 10}}},
  };
  // The children are changed in place: the layout writes the positions and sizes back into the
  // case's own vector, so the case cannot be const.
  for (Case& c : cases) {
    tsSliderLayout(c.horizontal, c.width, c.height, c.thumb, c.children);
    // This must stop the test on a mismatch, since the loop below uses one index for both vectors.
    ASSERT_EQ(c.children.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const TsSliderChild& k = c.children[i];
      EXPECT_EQ((Box{k.x, k.y, k.width, k.height}), c.want[i]) << c.what << ", child " << i;
    }
  }
}

TEST(TsSlider, LayoutEndsOnHostileSizes) {
  // Huge and zero sizes, sizes clamped to the slider, no track bar or only
  // followers: the layout ends and keeps the children inside its numbers.
  std::vector<TsSliderChild> kids{child(0, 0, 0), child(30000, 30000, 9000), track(0, 0, 30000),
                                  follower(0, 0, 30000)};
  // The slider is a single pixel and the thumb lies far outside it. Coming back at all is part of
  // the test; beyond that only the first two children, which are neither track nor follower, are
  // checked for being cut to the slider.
  tsSliderLayout(true, 1, 1, 1000000, kids);
  for (int i : {0, 1}) {
    EXPECT_LE(kids[i].width, 1);
    EXPECT_LE(kids[i].height, 1);
  }
  std::vector<TsSliderChild> none;
  // With no children there is no first or last element to rely on, and the slider itself has no
  // size.
  tsSliderLayout(false, 0, 0, 0, none);
}

// ---- Scrolled window ----
TEST(TsScrollWindow, ChildPositionLeavesNoGap) {
  // The position lies between visible - extent and 0: 100 - 302 = -202 is the furthest the child
  // may go. When the child is smaller than the area that bound is positive, 100 - 50, and 0 wins.
  // The last row has a bound of -3999999900, below what 32 bits can hold, so the result stops at
  // INT32_MIN.
  struct Case {
    std::int64_t wanted, visible, extent;
    std::int32_t want;
  } cases[] = {
      {-50, 100, 302, -50},
      {10, 100, 302, 0},        // never right of the area
      {-1000, 100, 302, -202},  // the far edge at the area's
      {INT_MIN, 100, 302, -202},
      {-20, 100, 50, 0},  // a small child stays at 0
      {-5, 0, 0, 0},
      {-5000000000LL, 100, 4000000000LL, INT32_MIN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tsScrollChildPosition(c.wanted, c.visible, c.extent), c.want) << c.wanted;
}

TEST(TsScrollWindow, BarDecisions) {
  // The viewport loses 16 pixels to each bar shown.
  struct Case {
    // The input holds the two forced flags, the widget's size and the child's size; the state
    // holds the two bars, the child's position and the viewport. In these cases the viewport is
    // read again only when the vertical bar comes or goes. That is why a hidden horizontal bar
    // leaves the height at 64, and a forced one leaves the viewport at 0 x 0.
    const char* what;
    TsScrollBarsInput in;
    // In the second-decision case the child's width of 90 fits 100, but the vertical bar leaves
    // 84, so the horizontal bar follows. The height stays 100 because the read came before that
    // bar was shown. A moved child alone counts as a change too: -250 becomes 84 - 300 = -216 with
    // the same bars.
    TsScrollBarsState before, after;
    bool changed;
    int viewportReads;
  } cases[] = {
      {"a large child shows both bars",
       {false, false, 100, 80, 300, 200},
       {},
       {true, true, 0, 0, 84, 64},
       true,
       1},
      {"a narrower child hides the horizontal bar and resets its position",
       {false, false, 100, 80, 60, 200},
       {true, true, -150, -50, 84, 64},
       {false, true, 0, -50, 84, 64},
       true,
       0},
      {"a shown bar keeps the child's far edge at the viewport's",
       {false, false, 100, 80, 300, 200},
       {true, true, -250, -10, 84, 64},
       {true, true, -216, -10, 84, 64},
       true,
       0},
      {"the vertical bar forced for a small child",
       {false, true, 100, 80, 50, 40},
       {},
       {false, true, 0, 0, 84, 80},
       true,
       1},
      {"the horizontal bar forced",
       {true, false, 100, 80, 50, 40},
       {},
       {true, false, 0, 0, 0, 0},
       true,
       0},
      {"the vertical bar takes the room the child needed: the second decision",
       {false, false, 100, 100, 90, 150},
       {},
       {true, true, 0, 0, 84, 100},
       true,
       1},
      {"a child that fits changes nothing",
       {false, false, 100, 80, 100, 80},
       {false, false, 0, 0, 100, 80},
       {false, false, 0, 0, 100, 80},
       false,
       0},
      {"a vertical bar that goes re-reads the viewport",
       {false, false, 100, 80, 60, 60},
       {false, true, 0, -30, 84, 80},
       {false, false, 0, 0, 100, 80},
       true,
       1},
  };
  for (const Case& c : cases) {
    TsScrollBarsState s = c.before;
    int reads = 0;
    // Plays the part of the widget that lays itself out again. It works from the bars as they are
    // set at that moment, so the sizes it reports reveal when in the decision it was called.
    bool changed = tsDecideScrollBars(c.in, &s, [&](TsScrollBarsState* v) {
      ++reads;
      v->viewWidth = c.in.widgetWidth - (v->verticalShown ? 16 : 0);
      v->viewHeight = c.in.widgetHeight - (v->horizontalShown ? 16 : 0);
    });
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(reads, c.viewportReads) << c.what;
    EXPECT_EQ(s.horizontalShown, c.after.horizontalShown) << c.what;
    EXPECT_EQ(s.verticalShown, c.after.verticalShown) << c.what;
    EXPECT_EQ(s.childXPos, c.after.childXPos) << c.what;
    EXPECT_EQ(s.childYPos, c.after.childYPos) << c.what;
    EXPECT_EQ(s.viewWidth, c.after.viewWidth) << c.what;
    EXPECT_EQ(s.viewHeight, c.after.viewHeight) << c.what;
  }
}

// ---- Tab frame ----
TEST(TsTabFrame, LabelsSkipEmptyOnes) {
  // This string must outlive the table, which holds only a pointer to its text. Its length shows
  // that a label is not cut to some fixed size.
  std::string longText(100000, 'x');
  // Only the newline separates labels, so a carriage return stays part of its label. Empty pieces
  // are dropped wherever they stand, which means that a label's index need not match its line in
  // the text.
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"A\n\nB", {"A", "B"}},
      {"A\nB\nC", {"A", "B", "C"}},
      {"\n\n\n", {}},
      {"", {}},
      {nullptr, {}},
      {"\nA\n", {"A"}},
      {"A\r\nB", {"A\r", "B"}},
      {longText.c_str(), {longText}},
  };
  for (const Case& c : cases) EXPECT_EQ(tsTabLabels(c.text), c.want) << (c.text ? c.text : "null");
}

TEST(TsTabFrame, StateListsAndTheTabSelectedAfterThem) {
  // The list is read as pairs of a tab, counted from 1, and a state, where any value but 0
  // enables. Later pairs win: tab 1 is disabled and then enabled by the 7. An odd count is refused
  // before anything changes, but a wrong tab is found on the way, so tab 2 stays disabled while
  // the pair for tab 3 is no longer reached.
  struct Case {
    const char* what;
    std::vector<std::int32_t> list;
    const char* error;
    std::vector<bool> enabled;
  } cases[] = {
      {"empty", {}, nullptr, {true, true, true}},
      {"one disabled, one enabled again", {1, 0, 1, 7, 2, 0}, nullptr, {true, false, true}},
      {"odd: nothing changes", {1, 0, 3}, "odd number of entries in stateList", {true, true, true}},
      {"a tab outside ends the list there",
       {2, 0, 4, 0, 3, 0},
       "Wrong TAB index",
       {true, false, true}},
      {"tab 0", {0, 1}, "Wrong TAB index", {true, true, true}},
      {"the most negative tab", {INT32_MIN, 0}, "Wrong TAB index", {true, true, true}},
  };
  for (const Case& c : cases) {
    // A plain array is needed because std::vector<bool> packs its bits and cannot hand out a
    // pointer to bool. Its three elements also set the highest valid tab.
    bool enabled[3] = {true, true, true};
    const char* error =
        tsApplyTabStates(c.list.data(), static_cast<std::uint32_t>(c.list.size()), enabled);
    if (c.error)
      EXPECT_STREQ(error, c.error) << c.what;
    else
      EXPECT_EQ(error, nullptr) << c.what;
    EXPECT_EQ(std::vector<bool>(enabled, enabled + 3), c.enabled) << c.what;
  }
  bool one[1] = {true};
  // The count of 5 is odd and would be an error with real values; the null pointer is checked
  // first, so no error is returned.
  EXPECT_EQ(tsApplyTabStates(nullptr, 5, one), nullptr);  // no values: none counted

  // Pages count from 1, which leaves 0 free to mean that the selection should not change. The
  // search for a new page starts at the front and not at the selected one: with page 3 disabled
  // the answer is 1, not its neighbour 2.
  struct Pick {
    std::uint32_t selected;
    std::vector<bool> enabled;
    std::uint32_t want;
  } picks[] = {
      {1, {false, true, true}, 2},  // the selected disabled: the first enabled
      {3, {true, true, false}, 1},   {1, {true, false}, 0},  // still enabled: no change
      {0, {false, true}, 0},                                 // none selected
      {5, {false, true}, 0},                                 // beyond the pages
      {2, {false, false, false}, 0},                         // all disabled: the selection stays
  };
  for (const Pick& p : picks) {
    // The flags are copied out one by one into a plain array for the same reason as above, the
    // packed std::vector<bool>, and are passed on with their count.
    std::unique_ptr<bool[]> flags(new bool[p.enabled.size()]);
    for (std::size_t i = 0; i < p.enabled.size(); ++i) flags[i] = p.enabled[i];
    EXPECT_EQ(tsPageAfterStates(p.selected, {flags.get(), p.enabled.size()}), p.want) << p.selected;
  }
}
