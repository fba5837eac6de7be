// The server message box's layout.
#include "qv_msgbox_layout.h"

#include <algorithm>

#include "qv_text.h"

// Only the first label gets the default; later empty labels stay empty, and an empty list stays
// empty.
std::vector<std::string> qvMessageBoxLabels(std::vector<std::string> labels) {
  if (!labels.empty() && labels[0].empty()) labels[0] = qvText(kQvStrOk);
  return labels;
}

QvMessageBoxLayout qvMessageBoxLayout(const QvMessageBoxMetrics& m) {
  QvMessageBoxLayout l;
  for (const QvBoxSize& label : m.labels) {
    // All buttons share the width of the widest label plus 20, at least 50: labels of 30 and 45
    // give 65.
    l.buttonWidth = std::max({l.buttonWidth, label.cx + 20, 50});
    // The last label with a height decides: 13 gives 91 / 4 = 22. If none has one, the default of
    // 20 stays.
    if (label.cy != 0) l.buttonHeight = label.cy * 7 / 4;
  }
  int minWidth = 150;
  if (m.captionWidth >= 0) minWidth = std::max(minWidth, m.captionWidth + 10);
  if (m.symbol.cx > 0 || m.symbol.cy > 0) l.symbol = {10, 10, 10 + m.symbol.cx, 10 + m.symbol.cy};
  if (!m.lines.empty()) {
    int lineHeight = 0, widest = 0;
    for (const QvBoxSize& line : m.lines) {
      if (line.cy != 0) lineHeight = line.cy;
      widest = std::max(widest, line.cx);
    }
    l.text = {l.symbol.right + 10, 10, std::max(minWidth, widest + l.symbol.right + 10),
              lineHeight * static_cast<int>(m.lines.size()) + 10};
  } else {
    l.text = {l.symbol.right, 0, std::max(minWidth, l.symbol.right), 0};
  }
  const int above = std::max(l.text.bottom, l.symbol.bottom);
  const int count = static_cast<int>(m.labels.size());
  const int row = l.gap + (l.buttonWidth + l.gap) * count;
  if (count > 0) {
    l.layout = {10, above + 10, std::max(l.text.right, row) + 10,
                std::max(above + l.buttonHeight + 10, 50)};
  } else {
    l.layout = {0, above, l.text.right, std::max(above, 50)};
  }
  // Centres the row in the client width. Three buttons of 65 make row 235; with a narrower text
  // layout.right is 245, so x is 10 + 20 / 2 = 20. The last button ends at 235, leaving 20 of the
  // 255 on the right too.
  int x = l.gap + (l.layout.right - row + 10) / 2;
  for (int i = 0; i < count; ++i) {
    l.buttons.push_back({x, l.layout.top, x + l.buttonWidth, l.layout.top + l.buttonHeight});
    x += l.buttonWidth + l.gap;
  }
  l.client = {l.layout.right + 10, l.layout.bottom + 10};
  return l;
}
