// Where the menu button draws its text and its drop-down triangle, from the
// button's size, its font's text metrics and its margins; portable so the
// arithmetic is tested in both builds. Right-to-left puts the triangle at
// the left.
#pragma once

struct QvMbRect {
  int left, top, right, bottom;
  bool operator==(const QvMbRect&) const = default;
};
struct QvMbPoint {
  int x, y;
  bool operator==(const QvMbPoint&) const = default;
};
struct QvMenuButtonLayout {
  int unit;  // the triangle's unit: its height, half its width
  QvMbRect text;
  QvMbRect triangleBox;
  QvMbPoint triangle[3];  // left, right and bottom corner
};
// HEIGHT, INTERNALLEADING, DESCENT: the font's tmHeight, tmInternalLeading
// and tmDescent.
QvMenuButtonLayout qvMenuButtonLayout(int width, int height, int fontHeight, int internalLeading,
                                      int descent, int marginLeft, int marginTop, int marginRight,
                                      int marginBottom, bool rightToLeft);
