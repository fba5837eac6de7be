// List item pairs and list rows.
#include "ts_listitems.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// The end of the NUL-terminated run that starts at FROM (END when none).
std::size_t runEnd(const char* data, std::size_t from, std::size_t end) {
  // With FROM equal to END this searches zero bytes, finds nothing and returns END.
  const void* nul = std::memchr(data + from, 0, end - from);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : end;
}

// Calls ITEM(text, textLength, idText, idLength, hasId) for each item.
template <typename Item>
void walkItems(const char* data, std::size_t length, Item item) {
  if (!data || length < 3) return;
  std::size_t pos = 0;
  while (pos < length) {
    std::size_t textEnd = runEnd(data, pos, length);
    std::size_t idStart = textEnd + 1;
    // No byte follows the text's NUL, or the text has none: the item goes out without an id and
    // the walk ends. A, NUL, 5, NUL, B gives A with the id text 5, then B with none.
    if (idStart >= length) {
      item(data + pos, textEnd - pos, nullptr, 0, false);
      return;
    }
    std::size_t idEnd = runEnd(data, idStart, length);
    // An empty id text still counts as one: the three bytes A, NUL, NUL give the text A with an id
    // of length 0.
    item(data + pos, textEnd - pos, data + idStart, idEnd - idStart, true);
    pos = idEnd + 1;
  }
}
}  // namespace

std::int32_t tsItemIdFromText(const char* text, std::size_t length) {
  std::size_t i = 0;
  while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // One past the largest int32, which is the magnitude of the smallest. Clamping after each digit
  // keeps value * 10 + 9 far inside 64 bits, however long the digit run is.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  if (negative) return static_cast<std::int32_t>(-value);
  // Without a minus sign the limit is one lower: 9999999999 stops at 2147483648 above and becomes
  // 2147483647 here, while -9999999999 becomes -2147483648.
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

std::vector<TsListItem> tsParseListItems(const char* data, std::size_t length) {
  std::vector<TsListItem> items;
  walkItems(
      data, length,
      [&](const char* text, std::size_t n, const char* id, std::size_t idLength, bool has) {
        items.push_back({std::string(text, n), has ? tsItemIdFromText(id, idLength) : 0, has});
      });
  return items;
}

// Uses the same walk as tsParseListItems but skips a final text without id, so the count can be
// one less than the parsed vector's size.
std::uint32_t tsCountListItems(const char* data, std::size_t length) {
  std::uint32_t count = 0;
  walkItems(data, length, [&](const char*, std::size_t, const char*, std::size_t, bool has) {
    if (has) ++count;
  });
  return count;
}

std::uint32_t tsListVisibleRows(std::uint32_t itemCount, std::uint32_t minWindowSize,
                                std::uint32_t maxWindowSize, std::uint32_t maxVisibleRows) {
  std::uint32_t rows = itemCount;
  if (maxWindowSize != 0) rows = std::min(rows, maxWindowSize);
  // The minimum wins over the window maximum, and the visible limit wins over both: 20 items with
  // a maximum of 8, a minimum of 10 and 6 visible rows go to 8, 10, then 6.
  rows = std::max(rows, minWindowSize);
  return std::min(rows, maxVisibleRows);
}

bool tsListNeedsScrollBar(std::uint32_t itemCount, std::uint32_t maxWindowSize,
                          std::uint32_t maxVisibleRows) {
  bool fitsWindow = maxWindowSize == 0 || maxWindowSize >= itemCount;
  return !(fitsWindow && maxVisibleRows >= itemCount);
}

std::uint32_t tsListMaxVisibleRows(int displayHeight, int lineHeight) {
  // A height of 1080 and lines of 16 give 1040 / 2 / 16 = 32 rows. A small display can make this
  // negative, so it is raised to 0 before it turns unsigned.
  int rows = (displayHeight - 40) / 2 / std::max(lineHeight, 1);
  return static_cast<std::uint32_t>(std::max(rows, 0));
}

TsComboSizes tsComboSizes(std::int32_t lineHeight, std::int32_t shadowThickness,
                          std::int32_t listHeight, std::int32_t listFrame,
                          std::int32_t screenHeight) {
  // Computed wide: the parts come from resources and fonts.
  std::int64_t closed = std::int64_t{lineHeight} + 2 * std::int64_t{shadowThickness};
  std::int64_t drop = closed;
  if (listHeight > 0) drop += std::int64_t{listHeight} + 2 * std::int64_t{listFrame};
  // std::clamp needs a low bound that is not above the high one, so a negative screen height
  // becomes 0 first.
  std::int64_t screen = std::max<std::int64_t>(screenHeight, 0);
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(closed, 0, screen)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(drop, 0, screen))};
}

std::int32_t tsSimpleComboHeight(std::int32_t lineHeight, std::int32_t shadowThickness,
                                 std::int32_t listHeight, std::int32_t listFrame) {
  std::int64_t h =
      std::int64_t{listHeight} + std::int64_t{lineHeight} + 2 * std::int64_t{shadowThickness};
  if (listHeight > 0) h += 2 * std::int64_t{listFrame};
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(h, 0, 0x7FFF));
}

std::uint32_t tsComboWidth(std::uint32_t width) { return std::max<std::uint32_t>(width, 30); }
