// The tab control's choice of an enabled tab.
#include "qv_tabsearch.h"

// With tabs 0 and 3 enabled and 1 chosen, right gives 3, left gives 0 and no arrow gives -1. The
// walk does not wrap around.
int qvEnabledTab(std::span<const std::intptr_t> enabled, int chosen, QvTabArrow arrow) {
  const int count = static_cast<int>(enabled.size());
  if (chosen < 0 || chosen >= count) return -1;
  int step = arrow == QvTabArrow::kRight ? 1 : arrow == QvTabArrow::kLeft ? -1 : 0;
  for (int i = chosen; i >= 0 && i < count; i += step) {
    if (enabled[static_cast<std::size_t>(i)] != 0) return i;
    if (step == 0) break;
  }
  return -1;
}

int qvTabThemePart(int index, int count) {
  // Tested first, because a single tab is both first and last.
  if (count == 1) return 8;
  if (index == 0) return 6;
  if (index == count - 1) return 7;
  return 5;
}

int qvTabThemeState(bool selected, bool hot, bool enabled) {
  // Selection wins over disabled and hot.
  if (selected) return 3;
  if (!enabled) return 4;
  return hot ? 2 : 1;
}
