// The list item pairs and the list rows, on tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "ts_listitems.h"

namespace {
// Renders the parsed items as one string so that a table row can check text, id, order and the
// hasId flag in a single comparison. An item without an id shows as "[blue no id]", which keeps it
// apart from an id of 0.
std::string describe(const std::vector<TsListItem>& items) {
  std::string s;
  for (const TsListItem& i : items)
    s += "[" + i.text + (i.hasId ? "=" + std::to_string(i.id) : std::string(" no id")) + "]";
  return s;
}
}  // namespace

// A blob is a run of text, NUL, id, NUL. The parser and the counter read the same bytes but differ
// on a text with no id: the parser still returns it, while the counter leaves it out. That is why
// "missing id" expects two items and a count of 1.
TEST(TsListItems, Pairs) {
  struct Row {
    const char* what;
    // A std::string and not a C string, since the NULs inside are the separators and the size has
    // to cover them.
    std::string blob;
    const char* items;
    std::uint32_t count;
  };
  using namespace std::string_literals;
  // Each piece ends its literal right after "\0". Written as "a\01" the digit would join the octal
  // escape and give one byte of value 1. An id that is there but empty reads as 0, as in the
  // second pair of "empty texts"; a blob that ends where the id would begin gives no id.
  const Row rows[] = {
      {"empty", ""s, "", 0},
      {"under 3 bytes", "a\0"s, "", 0},
      {"three bytes, the last NUL missing",
       "a\0"s
       "1"s,
       "[a=1]", 1},
      {"one pair",
       "a\0"s
       "1\0"s,
       "[a=1]", 1},
      {"pair without the last NUL",
       "ab\0"s
       "12"s,
       "[ab=12]", 1},
      {"two pairs",
       "red\0"s
       "1\0"s
       "green\0"s
       "-7\0"s,
       "[red=1][green=-7]", 2},
      {"missing id",
       "red\0"s
       "1\0"s
       "blue"s,
       "[red=1][blue no id]", 1},
      {"missing id after its NUL",
       "red\0"s
       "1\0"s
       "blue\0"s,
       "[red=1][blue no id]", 1},
      {"empty texts",
       "\0"s
       "5\0"s
       "\0"s
       "\0"s,
       "[=5][=0]", 2},
      {"id with blanks, sign, tail",
       "x\0"s
       "  +42abc\0"s,
       "[x=42]", 1},
      {"id without digits",
       "x\0"s
       "abc\0"s,
       "[x=0]", 1},
      {"huge id saturates",
       "x\0"s
       "99999999999\0"s
       "y\0"s
       "-99999999999\0"s,
       "[x=2147483647][y=-2147483648]", 2},
      {"limits",
       "x\0"s
       "2147483647\0"s
       "y\0"s
       "-2147483648\0"s,
       "[x=2147483647][y=-2147483648]", 2},
      {"XCS bytes kept",
       "\xe9t\xe9\0"s
       "3\0"s,
       "[\xe9t\xe9=3]", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(describe(tsParseListItems(row.blob.data(), row.blob.size())), row.items);
    EXPECT_EQ(tsCountListItems(row.blob.data(), row.blob.size()), row.count);
  }
  // A null pointer gives an empty result even when the stated length is not 0.
  EXPECT_TRUE(tsParseListItems(nullptr, 0).empty());
  EXPECT_EQ(tsCountListItems(nullptr, 9), 0u);
}

// The row count is raised to minWindow and then cut by the display: 2 items with a minimum of 5
// and room for 3 give 3 rows. A maxWindow of 0 sets no limit. The scroll bar depends on the items
// and the two upper limits, so the minimum is not passed to it.
TEST(TsListItems, RowsAndScrollBar) {
  struct Row {
    std::uint32_t items, minWindow, maxWindow, maxVisible, rows;
    bool scrollBar;
  };
  const Row rows[] = {
      {10, 1, 5, 100, 5, true},    // limited by the window size
      {10, 1, 0, 100, 10, false},  // a tall display shows all
      {10, 1, 0, 4, 4, true},      // limited by the display
      {0, 1, 0, 100, 1, false},    // an empty list keeps one row
      {2, 5, 0, 100, 5, false},    // raised to the minimum
      {2, 5, 0, 3, 3, false},      // the display wins over the minimum
      {5, 1, 5, 5, 5, false},      // exactly fits
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.items) + " items, max " + std::to_string(r.maxWindow));
    EXPECT_EQ(tsListVisibleRows(r.items, r.minWindow, r.maxWindow, r.maxVisible), r.rows);
    EXPECT_EQ(tsListNeedsScrollBar(r.items, r.maxWindow, r.maxVisible), r.scrollBar);
  }
  // 25 rows of 20 take 500 of the 1040. A row height of 0 must not divide, and a display too low
  // for the sum must give 0 and not a huge unsigned number.
  EXPECT_EQ(tsListMaxVisibleRows(1040, 20), 25u);
  EXPECT_EQ(tsListMaxVisibleRows(1040, 0), 500u);
  EXPECT_EQ(tsListMaxVisibleRows(30, 20), 0u);
}

// The closed height is the line plus the shadow twice, 16 + 2 * 4 = 24. The dropped height adds
// the list and its frame twice, 24 + 80 + 2 = 106, and both are capped by the screen. Without rows
// the frame is left out too.
TEST(TsListItems, ComboSizes) {
  struct Row {
    const char* what;
    std::int32_t line, shadow, list, frame, screen, closed, drop;
  };
  const Row rows[] = {
      {"50 rows of 16 on a 600-pixel screen", 16, 4, 50 * 16, 1, 600, 24, 600},
      {"a list that fits", 16, 4, 5 * 16, 1, 600, 24, 24 + 80 + 2},
      {"no rows: the closed height", 16, 4, 0, 1, 600, 24, 24},
      {"the combo box's frame", 16, 4, 32, 2, 600, 24, 24 + 32 + 4},
      {"a screen lower than the field", 16, 4, 32, 1, 20, 20, 20},
      {"huge parts do not wrap", 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 600, 600, 600},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TsComboSizes s = tsComboSizes(r.line, r.shadow, r.list, r.frame, r.screen);
    EXPECT_EQ(s.closedHeight, r.closed);
    EXPECT_EQ(s.dropHeight, r.drop);
  }
  // 30 is the least width; anything wider passes unchanged.
  EXPECT_EQ(tsComboWidth(12), 30u);
  EXPECT_EQ(tsComboWidth(30), 30u);
  EXPECT_EQ(tsComboWidth(31), 31u);
  // The combo box's own height with and without rows.
  EXPECT_EQ(tsSimpleComboHeight(16, 4, 48, 2), 48 + 4 + 16 + 8);
  // With no rows the list's frame of 2 * 2 goes as well, which leaves the line and its two
  // shadows.
  EXPECT_EQ(tsSimpleComboHeight(16, 4, 0, 2), 16 + 8);
}
