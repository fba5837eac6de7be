// The menu button's text and triangle rectangles, as a table: sizes,
// fonts, margins and both reading orders.
#include <gtest/gtest.h>

#include "qv_mbuttongeom.h"

// Checks the layout arithmetic of a menu button without creating one. A row gives the button's
// size, font metrics, margins and reading order, followed by the unit, rectangles and triangle
// corners expected back. The loop makes one layout call per row and compares the fields of its
// result.
TEST(QvMenuButtonLayout, Rectangles) {
  struct Row {
    const char* what;
    int width, height, font, leading, descent, ml, mt, mr, mb;
    bool rtl;
    // The unit is half the triangle's base and also its height: with 6, the base runs from 81 to
    // 93 and the tip lies at 13 + 6 = 19.
    int unit;
    // Right edges are exclusive: the box from 81 to 94 is 2 * 6 + 1 = 13 wide and still holds the
    // corner at 93.
    QvMbRect text, box;
    QvMbPoint a, b, c;
  };
  // A 16-pixel font with 3 of leading and 3 of descent: k = 10, u = 6.
  const Row rows[] = {
      {"left to right",
       100,
       30,
       16,
       3,
       3,
       6,
       4,
       6,
       4,
       false,
       6,
       {5, 6, 76, 22},
       {81, 9, 94, 19},
       {81, 13},
       {93, 13},
       {87, 19}},
      {"right to left: the triangle at the left",
       100,
       30,
       16,
       3,
       3,
       6,
       4,
       6,
       4,
       true,
       6,
       {23, 6, 94, 22},
       {5, 9, 18, 19},
       {5, 13},
       {17, 13},
       {11, 19}},
      {"wider: the triangle keeps its distance from the edge",
       160,
       30,
       16,
       3,
       3,
       6,
       4,
       6,
       4,
       false,
       6,
       {5, 6, 136, 22},
       {141, 9, 154, 19},
       {141, 13},
       {153, 13},
       {147, 19}},
      {"margins move text and triangle",
       100,
       30,
       16,
       3,
       3,
       10,
       4,
       2,
       4,
       false,
       6,
       {9, 6, 80, 22},
       {85, 9, 98, 19},
       {85, 13},
       {97, 13},
       {91, 19}},
      {"unit truncated: k = 9 gives 5",
       80,
       24,
       13,
       2,
       2,
       6,
       4,
       6,
       4,
       false,
       5,
       {5, 4, 58, 17},
       {63, 6, 74, 15},
       {63, 9},
       {73, 9},
       {68, 14}},
  };
  for (const Row& r : rows) {
    // Adds the row's name to a failure of the comparisons below, which do not carry it themselves.
    SCOPED_TRACE(r.what);
    QvMenuButtonLayout l = qvMenuButtonLayout(r.width, r.height, r.font, r.leading, r.descent, r.ml,
                                              r.mt, r.mr, r.mb, r.rtl);
    EXPECT_EQ(l.unit, r.unit);
    EXPECT_EQ(l.text, r.text);
    EXPECT_EQ(l.triangleBox, r.box);
    EXPECT_EQ(l.triangle[0], r.a);
    EXPECT_EQ(l.triangle[1], r.b);
    EXPECT_EQ(l.triangle[2], r.c);
  }
}
