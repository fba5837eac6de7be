// The tree's double-click suppression after a toggle, on a clock the test
// moves.
#include <gtest/gtest.h>

#include "qv_treeclick.h"

namespace {
std::int64_t g_now = 0;
std::int64_t now() { return g_now; }
}  // namespace

TEST(QvTreeToggleClock, ADoubleClickRightAfterAToggleDoesNotActivate) {
  struct Row {
    const char* what;
    bool leaf;
    std::int64_t sinceToggle;
    bool activates;
  };
  // The limit is exclusive: with 500 passed as the double-click time, 500 since the toggle still
  // suppresses and 501 activates. A node never activates, however long ago the toggle was.
  const Row rows[] = {
      {"a leaf long after the toggle", true, 5000, true},
      {"a leaf just past the double-click time", true, 501, true},
      {"a leaf at the double-click time", true, 500, false},
      {"a leaf within it", true, 120, false},
      {"a node long after", false, 5000, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Construction lies 1000 before the toggle, so the row at 500 would see 1500 and activate if
    // toggled() did not restart the measurement.
    g_now = 1000;
    QvTreeToggleClock clock(now);
    g_now = 2000;
    clock.toggled();
    g_now += row.sinceToggle;
    EXPECT_EQ(clock.activates(row.leaf, 500), row.activates);
  }
}

TEST(QvTreeToggleClock, TheClockStartsAtConstruction) {
  g_now = 10000;
  QvTreeToggleClock clock(now);
  // No toggled() call here: 100 after construction is still suppressed, 600 is past the limit.
  g_now += 100;
  EXPECT_FALSE(clock.activates(true, 500));
  g_now += 500;
  EXPECT_TRUE(clock.activates(true, 500));
}
