// The tab control's choice of an enabled tab (both builds).
#include <gtest/gtest.h>

#include <vector>

#include "qv_tabsearch.h"

// Checks two separate parts of a tab control as plain functions: which tab a selection may land
// on, and which theme part and state number a tab is drawn with. In the first, nonzero item data
// marks an enabled tab, and -1 means that no new tab is taken.
TEST(QvTabSearch, DisabledTabsAreNeverChosen) {
  using A = QvTabArrow;
  struct Case {
    const char* what;
    std::vector<std::intptr_t> enabled;
    int chosen;
    // The direction in which the search goes on from a disabled tab: with {1, 0, 1}, tab 1 and
    // Right yield 2, while without an arrow the answer is -1.
    A arrow;
    int want;
  } cases[] = {
      {"a click on an enabled tab", {1, 0, 1}, 2, A::kNone, 2},
      {"a click on a disabled tab keeps the previous one", {1, 0, 1}, 1, A::kNone, -1},
      {"Right from the first over a disabled one: the third", {1, 0, 1}, 1, A::kRight, 2},
      {"Left over a disabled one", {1, 0, 1}, 1, A::kLeft, 0},
      {"Left over only disabled tabs goes back", {0, 0, 1}, 1, A::kLeft, -1},
      {"Right over only disabled tabs goes back", {1, 0, 0}, 1, A::kRight, -1},
      {"any nonzero item data is enabled", {0, -7}, 1, A::kNone, 1},
      {"a selection outside the tabs", {1, 1}, 2, A::kRight, -1},
      {"no selection", {1, 1}, -1, A::kLeft, -1},
      {"no tabs", {}, 0, A::kNone, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qvEnabledTab(c.enabled, c.chosen, c.arrow), c.want) << c.what;
}

TEST(QvTabSearch, ThemePartsAndStates) {
  struct Part {
    int index, count, want;
  } parts[] = {{0, 1, 8}, {0, 3, 6}, {1, 3, 5}, {2, 3, 7}, {0, 2, 6}, {1, 2, 7}};
  for (const Part& p : parts) EXPECT_EQ(qvTabThemePart(p.index, p.count), p.want) << p.index;
  // Selected wins over disabled and gives 3; disabled wins over hot and gives 4.
  struct State {
    bool selected, hot, enabled;
    int want;
  } states[] = {{true, true, true, 3},   {true, false, false, 3}, {false, true, true, 2},
                {false, false, true, 1}, {false, true, false, 4}, {false, false, false, 4}};
  for (const State& s : states) EXPECT_EQ(qvTabThemeState(s.selected, s.hot, s.enabled), s.want);
}
