// The tab control's choice of an enabled tab (portable): disabled tabs
// are never selected, also when the arrow keys move across them.
#pragma once

#include <cstdint>
#include <span>

// The arrow key the control is processing while its selection changes.
enum class QvTabArrow { kNone = 0, kRight = 1, kLeft = 2 };

// The tab to select when the control moved its selection to CHOSEN: CHOSEN
// itself when enabled (ENABLED holds each tab's item data, nonzero
// enabled); with an arrow the first enabled tab from CHOSEN onwards in the
// arrow's direction. -1 when there is none: the selection goes back.
int qvEnabledTab(std::span<const std::intptr_t> enabled, int chosen, QvTabArrow arrow);

// The part of the "TAB" theme class that draws tab INDEX of COUNT: both
// edges for a single tab, the left edge first, the right edge last, a
// plain tab between.
int qvTabThemePart(int index, int count);
// The theme state of a tab: selected 3; else hot and enabled 2, enabled
// 1, disabled 4.
int qvTabThemeState(bool selected, bool hot, bool enabled);
