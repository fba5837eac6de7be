// The owner-drawn check box's rectangles and the browse button's triangle.
#include <gtest/gtest.h>

#include "qv_buttonlayout.h"

// Checks the pixel arithmetic of two owner-drawn controls as plain functions, so no window is
// needed. The check box rows pair an item rectangle and a text size with the three rectangles
// expected from them; the triangle cases pair a size with four corner points.
TEST(QvButtonLayout, CheckBox) {
  struct Row {
    const char* what;
    QvBtnRect item;
    int cx, cy;
    bool leftText;
    int border;
    QvBtnRect box, text, focus;
  };
  // Right and bottom edges are exclusive. In the first row the 13-pixel box is centred at (20 -
  // 13) / 2 = 3 and the text starts 5 past it, at 18; the focus adds the border left and right,
  // giving 17 to 59.
  const Row rows[] = {
      {"text right of the box",
       {0, 0, 100, 20},
       40,
       14,
       false,
       1,
       {0, 3, 13, 16},
       {18, 3, 58, 17},
       {17, 3, 59, 17}},
      {"text left of the box",
       {0, 0, 100, 20},
       40,
       14,
       true,
       1,
       {87, 3, 100, 16},
       {42, 3, 82, 17},
       {41, 3, 83, 17}},
      {"odd height, wider border",
       {0, 0, 60, 25},
       30,
       13,
       false,
       2,
       {0, 6, 13, 19},
       {18, 6, 48, 19},
       {16, 6, 50, 19}},
      {"lower than the box",
       {0, 0, 50, 9},
       20,
       13,
       false,
       1,
       {0, -2, 13, 11},
       {18, -2, 38, 11},
       {17, -2, 39, 11}},
      {"empty text",
       {0, 0, 30, 13},
       0,
       0,
       true,
       1,
       {17, 0, 30, 13},
       {12, 6, 12, 6},
       {11, 6, 13, 6}},
  };
  for (const Row& r : rows) {
    const QvCheckBoxLayout l = qvCheckBoxLayout(r.item, r.cx, r.cy, r.leftText, r.border);
    EXPECT_EQ(l.box, r.box) << r.what;
    EXPECT_EQ(l.text, r.text) << r.what;
    EXPECT_EQ(l.focus, r.focus) << r.what;
  }
}

TEST(QvButtonLayout, BrowseTriangle) {
  using P = QvBtnPoint;
  // Even height: a flat tip of two pixels; odd height: a single-pixel tip.
  EXPECT_EQ(qvBrowseTriangle(5, 10), (std::array<P, 4>{{{0, 0}, {4, 4}, {4, 5}, {0, 9}}}));
  EXPECT_EQ(qvBrowseTriangle(5, 11), (std::array<P, 4>{{{0, 0}, {4, 5}, {4, 5}, {0, 10}}}));
  // At one pixel the four corners collapse onto the origin.
  EXPECT_EQ(qvBrowseTriangle(1, 1), (std::array<P, 4>{{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}));
}
