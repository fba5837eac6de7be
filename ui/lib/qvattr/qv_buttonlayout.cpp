// The drawn buttons' geometry.
#include "qv_buttonlayout.h"

// The box is centred in the item's height: 20 pixels give top 3 and bottom 16. With the text on
// the left, a right edge of 100 and a text width of 40, the box spans 87 to 100 and the text 42 to
// 82.
QvCheckBoxLayout qvCheckBoxLayout(const QvBtnRect& r, int cx, int cy, bool leftText, int border) {
  QvCheckBoxLayout l;
  const int top = (r.bottom - r.top - kQvCheckBoxSize) / 2;
  l.box.top = top;
  l.box.bottom = top + kQvCheckBoxSize;
  if (leftText) {
    l.box.left = r.right - kQvCheckBoxSize;
    l.box.right = r.right;
    l.text.left = r.right - cx - kQvCheckTextGap;
    l.text.right = r.right - kQvCheckTextGap;
  } else {
    l.box.left = 0;
    l.box.right = kQvCheckBoxSize;
    l.text.left = kQvCheckTextGap;
    l.text.right = cx + kQvCheckTextGap;
  }
  l.text.top = (r.bottom - cy) / 2;
  l.text.bottom = (r.bottom + cy) / 2;
  l.focus = {l.text.left - border, l.text.top, l.text.right + border, l.text.bottom};
  return l;
}

std::array<QvBtnPoint, 4> qvBrowseTriangle(int w, int h) {
  // Height 10 gives tip rows 4 and 5, height 9 gives row 4 twice.
  const int m = h % 2 == 0 ? h / 2 - 1 : h / 2;
  return {{{0, 0}, {w - 1, m}, {w - 1, h / 2}, {0, h - 1}}};
}
