// The menu bar's mnemonic search and button walk (see qv_barwalk.h).
#include "qv_barwalk.h"

namespace {
// Picks a menu bar button by index: by the letter after its ampersand, by wrapping an index that
// is out of range, or by stepping to the next enabled one. A result of -1 means there is none.
char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }
}  // namespace

int qvBarFindMnemonic(const std::vector<QvBarButton>& buttons, char16_t ch, QvBarUpper upper) {
  if (!upper) upper = asciiUpper;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const QvBarButton& b = buttons[i];
    if (!b.enabled) continue;
    std::size_t amp = b.text.find(u'&');
    if (amp == std::u16string::npos || amp + 1 >= b.text.size()) continue;
    if (upper(b.text[amp + 1]) == ch) return static_cast<int>(i);
  }
  return -1;
}

int qvBarWrapIndex(int index, int count) {
  if (count <= 0) return -1;
  if (index < 0) return count - 1;
  if (index >= count) return 0;
  return index;
}

int qvBarStepEnabled(const std::vector<bool>& enabled, int current, int direction) {
  int count = static_cast<int>(enabled.size());
  if (count == 0) return -1;
  int step = direction < 0 ? -1 : 1;
  // A current index out of range starts at the far end, so the first step enters at the near one:
  // going right among 3 buttons starts at 2 and looks at 0 first.
  int start = current < 0 || current >= count ? (step > 0 ? count - 1 : 0) : current;
  int i = start;
  for (int visited = 0; visited < count; ++visited) {
    i = (i + step + count) % count;
    if (enabled[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}
