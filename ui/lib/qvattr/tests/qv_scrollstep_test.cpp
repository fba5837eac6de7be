// The scroll step of a scrolled window as a table, with hostile increments.
#include <gtest/gtest.h>

#include <climits>

#include "qv_scrollstep.h"

namespace {
// Feeds scroll requests to the step function and compares the resulting position, with no scroll
// bar or window involved. A row pairs a label with a request and the position expected; one test
// walks the table and prints the label on a mismatch.
struct Case {
  const char* what;
  QvScrollRequest request;
  int expected;
};

// A line step of 0 becomes 15, so 100 goes to 85 or 115; a page of 0 becomes the visible 80, so
// 100 goes back to 20. The thumb keeps its low 16 bits. A result outside the int range stops at
// its end: 10 - INT_MIN gives INT_MAX.
const Case kCases[] = {
    // code, thumb, position, min, max, line, page, visible
    {"line back, increment 0 is 15", {kQvScrollLineBack, 0, 100, 0, 500, 0, 0, 80}, 85},
    {"line forward, increment 0 is 15", {kQvScrollLineForward, 0, 100, 0, 500, 0, 0, 80}, 115},
    {"line forward, own increment", {kQvScrollLineForward, 0, 100, 0, 500, 7, 0, 80}, 107},
    {"page back, page 0 is the visible size", {kQvScrollPageBack, 0, 100, 0, 500, 0, 0, 80}, 20},
    {"page forward, own page", {kQvScrollPageForward, 0, 100, 0, 500, 0, 33, 80}, 133},
    {"thumb position", {kQvScrollThumbPosition, 250, 100, 0, 500, 0, 0, 80}, 250},
    {"thumb track, only 16 bits", {kQvScrollThumbTrack, 0x1FFFF, 100, 0, 500, 0, 0, 80}, 0xFFFF},
    {"thumb, high half ignored", {kQvScrollThumbTrack, 0xABCD0010, 100, 0, 500, 0, 0, 80}, 0x10},
    {"top", {kQvScrollToMinimum, 0, 100, -20, 500, 0, 0, 80}, -20},
    {"bottom", {kQvScrollToMaximum, 0, 100, -20, 500, 0, 0, 80}, 500},
    {"end of scrolling", {kQvScrollEnd, 77, 100, 0, 500, 0, 0, 80}, 100},
    {"a larger code", {42, 77, 100, 0, 500, 0, 0, 80}, 100},
    {"a negative code", {-1, 77, 100, 0, 500, 0, 0, 80}, 100},
    // The bar clamps to its range; the step itself never wraps around.
    {"line back past INT_MIN", {kQvScrollLineBack, 0, INT_MIN + 3, 0, 0, 0, 0, 0}, INT_MIN},
    {"page forward past INT_MAX",
     {kQvScrollPageForward, 0, INT_MAX - 3, 0, 0, 0, INT_MAX, 0},
     INT_MAX},
    {"page back, page INT_MIN", {kQvScrollPageBack, 0, 10, 0, 0, 0, INT_MIN, 0}, INT_MAX},
    {"line forward, increment INT_MIN", {kQvScrollLineForward, 0, 0, 0, 0, INT_MIN, 0, 0}, INT_MIN},
};
}  // namespace

TEST(QvScrollStep, Table) {
  for (const Case& c : kCases) EXPECT_EQ(qvScrollStepPosition(c.request), c.expected) << c.what;
}
