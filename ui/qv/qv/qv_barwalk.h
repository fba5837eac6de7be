// The menu bar's choices among its buttons, without any window: which
// button an Alt mnemonic opens, which enabled button Left and Right move
// to in an open menu, and where an index out of range wraps to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QvBarButton {
  std::u16string text;  // the menu item's text with its '&'
  bool enabled = false;
};

// The upper-case form of one character; null: ASCII letters only.
using QvBarUpper = char16_t (*)(char16_t);

// The first enabled button whose text has, after its first '&', a
// character whose upper-case form equals CH (CH itself is compared as
// given); -1 when none.
int qvBarFindMnemonic(const std::vector<QvBarButton>& buttons, char16_t ch,
                      QvBarUpper upper = nullptr);

// The next (DIRECTION > 0) or previous enabled button after CURRENT,
// wrapping at the ends; CURRENT itself when it is the only enabled one;
// -1 when none is enabled. The walk visits each button at most once.
int qvBarStepEnabled(const std::vector<bool>& enabled, int current, int direction);

// The current index as the menu-opening message takes it: below 0 the
// last button, at or above COUNT the first.
int qvBarWrapIndex(int index, int count);
