// The list items the server sends a list box, and the list box's row
// arithmetic. Portable: no window is involved.
//
// An item list is a sequence of pairs: the item's text (XCS, ended by a
// NUL) and the item's id as decimal text (ended by a NUL). The blob may
// lack its last NUL: the text then runs to the end. Only complete pairs
// count as items; a text with no id text after it is kept as an item
// without id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TsListItem {
  std::string text;  // XCS, without its NUL
  std::int32_t id;   // 0 when the item has no id text
  bool hasId;
};

// The items of the LENGTH bytes at DATA (null with length 0: none). A list
// shorter than 3 bytes holds no item.
std::vector<TsListItem> tsParseListItems(const char* data, std::size_t length);
// The number of complete pairs in the same list.
std::uint32_t tsCountListItems(const char* data, std::size_t length);
// Decimal text to an id: leading blanks and one sign allowed, stops at the
// first other character, saturates at the 32-bit limits; 0 without digits.
std::int32_t tsItemIdFromText(const char* text, std::size_t length);

// Rows the list shows for ITEMCOUNT items: limited to MAXWINDOWSIZE when
// that is not 0, raised to MINWINDOWSIZE, limited to MAXVISIBLEROWS.
std::uint32_t tsListVisibleRows(std::uint32_t itemCount, std::uint32_t minWindowSize,
                                std::uint32_t maxWindowSize, std::uint32_t maxVisibleRows);
// Whether the list needs its vertical scroll bar.
bool tsListNeedsScrollBar(std::uint32_t itemCount, std::uint32_t maxWindowSize,
                          std::uint32_t maxVisibleRows);
// The rows of LINEHEIGHT that fit in half of a display of DISPLAYHEIGHT
// pixels less 40 (0 for a tiny display; a line height of 0 counts as 1).
std::uint32_t tsListMaxVisibleRows(int displayHeight, int lineHeight);

// The drop-down kinds' heights: the closed field (a line and its shadows)
// and the window with its list dropped (the list and its frame below the
// field when the list has rows), each limited to SCREENHEIGHT.
struct TsComboSizes {
  std::int32_t closedHeight;
  std::int32_t dropHeight;
};
TsComboSizes tsComboSizes(std::int32_t lineHeight, std::int32_t shadowThickness,
                          std::int32_t listHeight, std::int32_t listFrame,
                          std::int32_t screenHeight);
// The combo box's height with its list always shown: the list (with its
// frame when it has rows), a line and its shadows.
std::int32_t tsSimpleComboHeight(std::int32_t lineHeight, std::int32_t shadowThickness,
                                 std::int32_t listHeight, std::int32_t listFrame);
// A drop-down's width: at least 30 pixels.
std::uint32_t tsComboWidth(std::uint32_t width);
