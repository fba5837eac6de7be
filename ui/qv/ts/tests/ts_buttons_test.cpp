// The small button widgets' rules: sizes, alignment bits, text height and
// what a check box click leads to.
#include <gtest/gtest.h>

#include <climits>

#include "ts_buttons.h"

// Runs the rule functions over tables of inputs and expected results, without creating a widget.
// Each loop streams its inputs into the failure message, and EXPECT_EQ lets the loop go on, so one
// run shows every failing row.
TEST(TsButtonRules, AutomaticSizes) {
  struct Row {
    bool image;
    int extent;
    int size;
  };
  // With an image the size is the extent plus 7, so 16 gives 23; without one the extent is
  // ignored. INT_MAX must not overflow, and -5 counts as 0.
  const Row rows[] = {{false, 0, 7},  {false, 40, 7},           {true, 0, 7}, {true, 16, 23},
                      {true, 32, 39}, {true, INT_MAX, INT_MAX}, {true, -5, 7}};
  for (const Row& r : rows)
    EXPECT_EQ(tsDrawnButtonAutoExtent(r.image, r.extent), r.size) << r.image << " " << r.extent;

  EXPECT_EQ(tsBrowseButtonWidth(0), 5);
  EXPECT_EQ(tsBrowseButtonHeight(0), 10);
  EXPECT_EQ(tsBrowseButtonWidth(12), 12);
  EXPECT_EQ(tsBrowseButtonHeight(21), 21);
}

TEST(TsButtonRules, Alignment) {
  struct Row {
    int justification;
    std::uint32_t bits;
  };
  // Values outside 0 to 2 give no bits. The start value below has all of 0x320 set, so 2 must
  // leave 0x4400022B.
  const Row rows[] = {{0, 0x300}, {1, 0x100}, {2, 0x220}, {3, 0}, {-1, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(tsButtonAlignBits(r.justification), r.bits) << r.justification;
    // Earlier alignment bits go; the others stay.
    EXPECT_EQ(tsApplyButtonAlign(0x4400032Bu, r.justification), 0x4400000Bu | r.bits)
        << r.justification;
  }
  EXPECT_EQ(tsCheckBoxTextHeight(0), 13);
  EXPECT_EQ(tsCheckBoxTextHeight(13), 13);
  EXPECT_EQ(tsCheckBoxTextHeight(16), 16);
}

TEST(TsButtonRules, CheckBoxClick) {
  using C = TsCheckClick;
  struct Row {
    bool pageMode, synchronized, value, lastReported;
    C action;
  };
  // Outside page mode the click reports regardless of the other flags. In page mode a value that
  // differs from the last reported one is committed if synchronized, else marked; an equal one
  // does nothing or unmarks.
  const Row rows[] = {
      {false, false, true, false, C::Report},        {false, false, true, true, C::Report},
      {false, true, false, true, C::Report},         {false, true, true, true, C::Report},
      {true, true, true, false, C::CommitAndReport}, {true, true, false, true, C::CommitAndReport},
      {true, true, true, true, C::Nothing},          {true, true, false, false, C::Nothing},
      {true, false, true, false, C::Mark},           {true, false, false, true, C::Mark},
      {true, false, true, true, C::Unmark},          {true, false, false, false, C::Unmark},
  };
  for (const Row& r : rows)
    EXPECT_EQ(tsCheckBoxClick(r.pageMode, r.synchronized, r.value, r.lastReported), r.action)
        << r.pageMode << r.synchronized << r.value << r.lastReported;
}
