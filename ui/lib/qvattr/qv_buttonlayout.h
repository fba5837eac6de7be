// The drawn buttons' geometry, portable: where an owner-drawn check box
// puts its 13-pixel box, its text and its focus rectangle in the item
// rectangle, and the browse button's triangle.
#pragma once

#include <array>

struct QvBtnRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const QvBtnRect&) const = default;
};
struct QvBtnPoint {
  int x = 0, y = 0;
  bool operator==(const QvBtnPoint&) const = default;
};

struct QvCheckBoxLayout {
  QvBtnRect box;  // 13 x 13
  QvBtnRect text;
  QvBtnRect focus;  // the text widened by the border width on either side
};

inline constexpr int kQvCheckBoxSize = 13;
inline constexpr int kQvCheckTextGap = 18;  // from the box's near edge to the text

// ITEM the draw request's rectangle, (CX, CY) the text's extent, LEFTTEXT
// the text left of the box, BORDER the system's border width.
QvCheckBoxLayout qvCheckBoxLayout(const QvBtnRect& item, int cx, int cy, bool leftText, int border);

// The browse button's triangle in a client area of W x H, pointing right;
// an even height has a flat tip of two pixels.
std::array<QvBtnPoint, 4> qvBrowseTriangle(int w, int h);
