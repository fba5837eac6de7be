// The menu bar's mnemonic search and its walk over the enabled buttons,
// with wrap, greyed buttons and texts without '&'.
#include <gtest/gtest.h>

#include <vector>

#include "qv_barwalk.h"

namespace {
// Makes one button per flag and reuses the four texts by i % 4, so a fifth button would be "&File"
// again. An empty list gives an empty bar.
std::vector<QvBarButton> bar(std::vector<bool> enabled) {
  const char16_t* texts[] = {u"&File", u"&Edit", u"E&xtras", u"&Help"};
  std::vector<QvBarButton> out;
  for (std::size_t i = 0; i < enabled.size(); ++i) out.push_back({texts[i % 4], enabled[i]});
  return out;
}
// In Latin-1 a small letter lies 0x20 above its capital, so 0xE4 becomes 0xC4. 0xF7 is the
// division sign and has no capital; 0xFF is left alone because its capital lies outside Latin-1.
char16_t latinUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}
}  // namespace

TEST(BarWalkTest, MnemonicSearch) {
  struct Case {
    const char* name;
    std::vector<QvBarButton> buttons;
    char16_t ch;
    // Zero-based index of the button found, or -1 when none matches.
    int expected;
  } cases[] = {
      {"first letter", bar({true, true, true, true}), u'E', 1},
      {"inside the text", bar({true, true, true, true}), u'X', 2},
      {"the key is compared as given", bar({true, true, true, true}), u'e', -1},
      {"a grey button is passed over", bar({true, false, true, true}), u'E', -1},
      {"all grey: nothing opens", bar({false, false, false, false}), u'F', -1},
      {"no '&' at all", {{u"File", true}, {u"Edit", true}}, u'F', -1},
      {"'&' at the end", {{u"File&", true}}, u'F', -1},
      {"the first '&' counts", {{u"A&b&c", true}}, u'C', -1},
      {"'&&' names '&'", {{u"Save &&Go", true}}, u'&', 0},
      {"first of two matches", {{u"&Find", false}, {u"&Format", true}, {u"&Fill", true}}, u'F', 1},
  };
  // The text's letter is upper-cased before comparing but the key is not: u'X' finds "E&xtras",
  // while u'e' misses "&Edit".
  for (const Case& c : cases) EXPECT_EQ(qvBarFindMnemonic(c.buttons, c.ch), c.expected) << c.name;
  // Upper-case beyond ASCII through the caller's mapping.
  std::vector<QvBarButton> umlaut = {{u"&\u00e4ndern", true}};
  // The default mapping leaves U+00E4 as it is, so it differs from the key U+00C4.
  EXPECT_EQ(qvBarFindMnemonic(umlaut, u'\u00c4'), -1);
  EXPECT_EQ(qvBarFindMnemonic(umlaut, u'\u00c4', latinUpper), 0);
}

TEST(BarWalkTest, LeftAndRightWrapOverEnabledButtons) {
  struct Case {
    const char* name;
    std::vector<bool> enabled;
    // direction is 1 for right and -1 for left; expected is -1 when no button is enabled.
    int current, direction, expected;
  } cases[] = {
      {"right", {true, true, true, true}, 1, 1, 2},
      {"left", {true, true, true, true}, 1, -1, 0},
      {"left on the first gives the last", {true, true, true, true}, 0, -1, 3},
      {"left on the first gives the last enabled", {true, true, true, false}, 0, -1, 2},
      {"right on the last gives the first", {true, true, true, true}, 3, 1, 0},
      {"right over grey buttons", {true, false, false, true}, 0, 1, 3},
      {"right wraps over grey buttons", {false, true, false, false}, 1, 1, 1},
      {"the only enabled one stays", {false, false, true, false}, 2, -1, 2},
      {"all grey", {false, false, false, false}, 1, 1, -1},
      {"the current one turned grey", {false, false, false, false}, 0, -1, -1},
      {"no buttons", {}, 0, 1, -1},
      {"a current index out of range", {true, true, true}, 7, 1, 0},
      {"a negative current index", {true, true, true}, -3, -1, 2},
  };
  // An index out of range is not reduced modulo the count: 7 stepping right among three gives 0,
  // whereas (7 + 1) % 3 would be 2.
  for (const Case& c : cases)
    EXPECT_EQ(qvBarStepEnabled(c.enabled, c.current, c.direction), c.expected) << c.name;
}

TEST(BarWalkTest, MenuOpeningIndexWraps) {
  struct Case {
    // Past the end means the first entry, not the remainder: 9 of 4 gives 0, not 1. A count of 0
    // gives -1.
    int index, count, expected;
  } cases[] = {{-1, 4, 3}, {4, 4, 0}, {9, 4, 0}, {2, 4, 2}, {0, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(qvBarWrapIndex(c.index, c.count), c.expected) << c.index << "/" << c.count;
}
