// The menu data the server sends bar and popup menus: a big-endian blob of
// a version (1, 2 or 3), an item count and the items in menu order, depth
// first. The blob is the menus' one source of truth: state changes,
// deletions and inserts edit it in place, and the native menu is always
// built again from it. Portable: no window is involved.
//
// Item, version 1: level (32-bit, signed), value (32-bit, signed), text
// (XCS, NUL-terminated), flags (32-bit). Versions 2 and 3: level (8-bit,
// signed), value (16-bit, signed), text, flags (8-bit), and for version 3
// four further bytes. Value 0 opens a submenu, -1 is a separator, 1 to
// 0x2FFF a command (native id value + 0x8000).
//
// Reading is bounded by the blob: the count is limited by what the bytes
// can hold before anything is allocated, an item that does not fit whole
// (a text without its NUL included) ends the items, and no operation reads
// or writes outside the blob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tsmenu {
inline constexpr std::uint32_t kGrayed = 0x01;
inline constexpr std::uint32_t kChecked = 0x02;
inline constexpr std::uint32_t kDelete = 0x04;   // only in a state change
inline constexpr std::uint32_t kRadio = 0x08;    // the checked member of a radio group
inline constexpr std::uint32_t kSubmenu = 0x10;  // with a value > 0
inline constexpr std::uint32_t kSeparator = 0x20;
inline constexpr std::int32_t kMaxValue = 0x2FFF;
inline constexpr std::uint32_t kIdBase = 0x8000;
// At most this many bytes of an item text are used.
inline constexpr std::size_t kMaxTextBytes = 399;
}  // namespace tsmenu

struct TsMenuItem {
  std::int32_t level = 0;
  std::int32_t value = 0;
  std::string text;  // XCS, without its NUL, at most 399 bytes
  std::uint32_t flags = 0;
  std::size_t offset = 0;  // where the item starts in the blob
  std::size_t size = 0;    // its bytes
  bool isSubmenu() const;
  bool isSeparator() const;
  // A member of a radio run: a command that is neither submenu nor separator.
  bool isRadioCandidate() const;
};

// One entry of the item table: where item i + 1 starts, and its value; the
// last entry holds the end of the items and value 0.
struct TsMenuTableEntry {
  std::size_t offset;
  std::int32_t value;
  bool operator==(const TsMenuTableEntry&) const = default;
};

class TsMenuData {
 public:
  TsMenuData() = default;
  // Copies the LENGTH bytes at DATA (null or 0: no blob).
  TsMenuData(const void* data, std::size_t length) { assign(data, length); }
  void assign(const void* data, std::size_t length);
  void clear();

  const std::vector<std::uint8_t>& bytes() const { return blob_; }
  bool empty() const { return blob_.empty(); }
  // 1, 2 or 3; 0 without a blob or for any other version (no items then).
  int version() const;
  // The items the blob holds whole, at most its stated count.
  std::uint32_t count() const { return static_cast<std::uint32_t>(table_.size() - 1); }
  const std::vector<TsMenuTableEntry>& table() const { return table_; }
  // Item INDEX (1-based); false outside 1..count.
  bool item(std::uint32_t index, TsMenuItem* out) const;
  // The item at byte OFFSET; false when none fits whole there.
  bool readAt(std::size_t offset, TsMenuItem* out) const;

  // The radio group of item INDEX: the longest run of adjacent items around
  // it of its level that are radio candidates (the item itself always
  // belongs). FIRST and LAST are 1-based indices.
  void radioGroup(std::uint32_t index, std::uint32_t* first, std::uint32_t* last) const;
  // Makes item INDEX the checked member of its radio group: it gets 0x08,
  // every other member loses it.
  void checkRadio(std::uint32_t index);
  // Replaces item INDEX's whole flags field (versions 2 and 3: its low byte).
  void setFlags(std::uint32_t index, std::uint32_t flags);

  // Command states from the main widget: pairs (value, state); every item of
  // that value gets 0x01 when the state has 0x01 and 0x02 when it has 0x02,
  // and loses them otherwise. COUNT is the number of 32-bit values; an odd
  // last one is ignored.
  void applyCommandStates(const std::int32_t* pairs, std::size_t count);
  // Item states from the server: pairs (item, state) by 1-based index or,
  // BYINDEX false, by value (every item of a value > 0, the pairs found
  // applied in the reverse order of their discovery). State 4 deletes the
  // item with its subtree, and later indices follow; a state with 0x08
  // moves the radio mark; any other state replaces the flags. Indices
  // outside 1..count are ignored.
  void applyItemStates(const std::int32_t* pairs, std::size_t count, bool byIndex);
  // Inserts the items of the blob DATA (LENGTH bytes) before item POSITION
  // (WHERE 1) or before the item after it; BYINDEX false: POSITION is a
  // value, the first item holding it. Nothing happens for another version,
  // a position outside 1..count, or a blob whose count its bytes cannot
  // hold. True when the blob changed.
  bool insert(const void* data, std::size_t length, std::int32_t position, int where, bool byIndex);
  // Deletes item INDEX and, for a submenu item, its subtree; answers the
  // number of items deleted (0 outside 1..count).
  std::uint32_t deleteWithSubtree(std::uint32_t index);

 private:
  void rebuildTable();
  void setCount(std::uint32_t count);
  void eraseItem(std::uint32_t index);

  std::vector<std::uint8_t> blob_;
  std::vector<TsMenuTableEntry> table_ = {{8, 0}};
};

// The items of a blob as a fresh decode sees them (the check of the table
// that edits keep).
std::vector<TsMenuTableEntry> tsMenuDecodeTable(const std::uint8_t* data, std::size_t length);

// ---- Access keys ----
// Letters and digits as the access-key search takes them, the same on every
// platform, and their lower case.
bool tsMenuIsAlnum(char16_t c);
char16_t tsMenuToLower(char16_t c);
// Gives the candidates among TEXTS (the items of one menu; HASID false for
// separators, which take no part) an access key: keys already marked with
// "&" are used; each text without "&" gets "&" before its first letter or
// digit that is not used yet, looked for before a Tab.
void tsMenuAssignAccessKeys(std::vector<std::u16string>& texts, const std::vector<bool>& hasId);
// The access key of TEXT in lower case: the character after its first
// single "&", 0 without.
char16_t tsMenuAccessKey(const std::u16string& text);

// Every "%1$s" and then every "%s" of TEXT replaced by NAME, literally
// (nothing in NAME is replaced again); an empty NAME leaves TEXT.
std::u16string tsMenuReplaceObjectName(const std::u16string& text, const std::u16string& name);

// ---- The native menu as the blob describes it ----
struct TsMenuEntry {
  enum Kind { kCommand, kSeparator, kSubmenu } kind = kCommand;
  std::uint32_t id = 0;  // command id (value + 0x8000); 0 for others
  bool grayed = false;
  bool checked = false;
  std::u16string text;
  std::vector<TsMenuEntry> children;  // of a submenu
  // After this entry, the radio check of the range FIRST..LAST (command
  // ids) on the entry with id RADIOCHECK; 0: none.
  std::uint32_t radioFirst = 0, radioLast = 0, radioCheck = 0;
};
struct TsMenuProblem {
  std::string text;
};
// Converts an item's XCS text to wide text.
using TsMenuTextConverter = std::u16string (*)(const std::string& xcs);
// The menu that DATA describes from its first item on: the items of level
// 1 and their submenus, with access keys assigned after every append and
// the object name NAME put into the texts. The radio marks it finds are
// written back into the blob, as the native menu shows them. Invalid items
// are left out and reported in PROBLEMS.
std::vector<TsMenuEntry> tsMenuBuild(TsMenuData& data, const std::u16string& name,
                                     TsMenuTextConverter convert,
                                     std::vector<TsMenuProblem>* problems);
