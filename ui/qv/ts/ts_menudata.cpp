// The menu data engine: decoding, the item table, state changes, deletes,
// inserts, radio groups, access keys and the menu a blob describes.
#include "ts_menudata.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}
void putBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// The blob starts with two big-endian words, the version and the item count, and the items follow
// at offset 8. The result 0 stands for a blob too short for these or of a version other than 1 to
// 3, which then decodes to no items.
int versionOf(const std::uint8_t* data, std::size_t length) {
  if (!data || length < 8) return 0;
  std::uint32_t v = be32(data);
  return v >= 1 && v <= 3 ? static_cast<int>(v) : 0;
}

// The fewest bytes an item of VERSION takes (its text empty).
std::size_t minItemSize(int version) { return version == 1 ? 13 : version == 2 ? 5 : 9; }

// The bytes of one XCS character at P (LEFT bytes left): an escaped
// character is 0x9B and three non-zero bytes, every other one byte.
std::size_t xcsCharLength(const std::uint8_t* p, std::size_t left) {
  if (p[0] == 0x9B && left >= 4 && p[1] && p[2] && p[3]) return 4;
  return 1;
}

// The first at most 399 bytes of the text of LENGTH bytes at P, never
// splitting a character.
std::string cutText(const std::uint8_t* p, std::size_t length) {
  std::size_t used = 0;
  while (used < length) {
    std::size_t n = xcsCharLength(p + used, length - used);
    // With 398 bytes used, a four-byte character would reach 402, so the text ends at 398.
    if (used + n > tsmenu::kMaxTextBytes) break;
    used += n;
  }
  return std::string(reinterpret_cast<const char*>(p), used);
}

// Reads the item at OFFSET: level and value, the text up to its NUL, then the flags. OUT is
// written only after the bounds have been checked, so a false return leaves it unchanged.
bool decodeAt(const std::uint8_t* data, std::size_t length, int version, std::size_t offset,
              TsMenuItem* out) {
  if (!version || offset >= length) return false;
  std::size_t head = version == 1 ? 8 : 3;
  // Version 3 has four more bytes after its flag byte, which are not read here but count in the
  // size. A version 2 item with the text Cut takes 3 + 3 + 1 + 1 = 8 bytes.
  std::size_t tail = version == 1 ? 4 : version == 2 ? 1 : 5;
  if (length - offset < head + 1 + tail) return false;
  const std::uint8_t* p = data + offset;
  const std::uint8_t* textStart = p + head;
  const std::uint8_t* end = data + length;
  const void* nul = std::memchr(textStart, 0, static_cast<std::size_t>(end - textStart));
  if (!nul) return false;
  auto textLength = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - textStart);
  std::size_t size = head + textLength + 1 + tail;
  if (size > length - offset) return false;
  const std::uint8_t* f = textStart + textLength + 1;
  if (version == 1) {
    out->level = static_cast<std::int32_t>(be32(p));
    out->value = static_cast<std::int32_t>(be32(p + 4));
    out->flags = be32(f);
  } else {
    out->level = static_cast<std::int8_t>(p[0]);
    // The cast restores the sign: the bytes FF FF read as -1, the separator value.
    out->value = static_cast<std::int16_t>((p[1] << 8) | p[2]);
    out->flags = f[0];
  }
  // Only the copy is cut. The size keeps the full text length, so the next item is still found
  // behind a longer text.
  out->text = cutText(textStart, textLength);
  out->offset = offset;
  out->size = size;
  return true;
}

// Walks the items in order, as each start is known only from the size of the one before. The table
// ends with an extra entry holding the offset behind the last item, so an item's end is the next
// entry's offset, also for the last one.
std::vector<TsMenuTableEntry> decodeTable(const std::uint8_t* data, std::size_t length) {
  std::vector<TsMenuTableEntry> table;
  int version = versionOf(data, length);
  if (!version) return {{8, 0}};
  // No more entries than the bytes can hold, whatever the count says.
  std::size_t capacity = (length - 8) / minItemSize(version);
  // A version 2 blob of 28 bytes has room for (28 - 8) / 5 = 4 items, so a stated count of a
  // million reserves just 5 entries.
  std::size_t n = std::min<std::size_t>(be32(data + 4), capacity);
  table.reserve(n + 1);
  std::size_t pos = 8;
  TsMenuItem item;
  // The first item that cannot be decoded ends the table, since no later start can be found
  // without its size.
  for (std::size_t i = 0; i < n && decodeAt(data, length, version, pos, &item); ++i) {
    table.push_back({pos, item.value});
    pos += item.size;
  }
  table.push_back({pos, 0});
  return table;
}
}  // namespace

bool TsMenuItem::isSubmenu() const {
  return value == 0 || (value > 0 && (flags & tsmenu::kSubmenu));
}
bool TsMenuItem::isSeparator() const {
  return value == -1 || (value > 0 && (flags & tsmenu::kSeparator));
}
bool TsMenuItem::isRadioCandidate() const {
  return value > 0 && !(flags & (tsmenu::kSubmenu | tsmenu::kSeparator));
}

std::vector<TsMenuTableEntry> tsMenuDecodeTable(const std::uint8_t* data, std::size_t length) {
  return decodeTable(data, length);
}

void TsMenuData::assign(const void* data, std::size_t length) {
  auto* p = static_cast<const std::uint8_t*>(data);
  if (p && length)
    blob_.assign(p, p + length);
  else
    blob_.clear();
  rebuildTable();
}

void TsMenuData::clear() { assign(nullptr, 0); }

int TsMenuData::version() const { return versionOf(blob_.data(), blob_.size()); }

void TsMenuData::rebuildTable() { table_ = decodeTable(blob_.data(), blob_.size()); }

bool TsMenuData::readAt(std::size_t offset, TsMenuItem* out) const {
  return decodeAt(blob_.data(), blob_.size(), version(), offset, out);
}

// Indexes count from 1, so item INDEX sits at table_[index - 1]. The item is decoded anew from the
// blob on each call and so shows flags changed since the table was built.
bool TsMenuData::item(std::uint32_t index, TsMenuItem* out) const {
  if (index < 1 || index > count()) return false;
  return readAt(table_[index - 1].offset, out);
}

// Changes the header only. decodeTable reads this count, so the callers set it before they rebuild
// the table.
void TsMenuData::setCount(std::uint32_t n) {
  if (blob_.size() >= 8) putBe32(blob_.data() + 4, n);
}

// Widens from INDEX in both directions over neighbours of the same level that are plain commands;
// a separator, a submenu or a change of level ends the run. For a separator, three commands and a
// submenu, index 3 gives 2 to 4. The item at INDEX itself is not tested, and a bad index gives
// just itself.
void TsMenuData::radioGroup(std::uint32_t index, std::uint32_t* first, std::uint32_t* last) const {
  *first = *last = index;
  TsMenuItem it;
  if (!item(index, &it)) return;
  TsMenuItem other;
  while (*first > 1 && item(*first - 1, &other) && other.level == it.level &&
         other.isRadioCandidate())
    --*first;
  while (*last < count() && item(*last + 1, &other) && other.level == it.level &&
         other.isRadioCandidate())
    ++*last;
}

void TsMenuData::setFlags(std::uint32_t index, std::uint32_t flags) {
  TsMenuItem it;
  if (!item(index, &it)) return;
  int v = version();
  std::size_t tail = v == 1 ? 4 : v == 2 ? 1 : 5;
  // The flags start TAIL bytes before the item's end, so TAIL has to match decodeAt. Versions 2
  // and 3 store only the low byte of FLAGS. The item keeps its size and value, so the table stays
  // valid without a rebuild.
  std::uint8_t* f = blob_.data() + it.offset + it.size - tail;
  if (v == 1)
    putBe32(f, flags);
  else
    f[0] = static_cast<std::uint8_t>(flags);
}

void TsMenuData::checkRadio(std::uint32_t index) {
  if (index < 1 || index > count()) return;
  std::uint32_t first = 0, last = 0;
  radioGroup(index, &first, &last);
  TsMenuItem it;
  for (std::uint32_t j = first; j <= last; ++j) {
    if (!item(j, &it)) continue;
    std::uint32_t flags = j == index ? it.flags | tsmenu::kRadio : it.flags & ~tsmenu::kRadio;
    if (flags != it.flags) setFlags(j, flags);
  }
}

void TsMenuData::applyCommandStates(const std::int32_t* pairs, std::size_t n) {
  if (!pairs) return;
  TsMenuItem it;
  for (std::size_t k = 0; k + 1 < n; k += 2) {
    std::int32_t value = pairs[k];
    auto state = static_cast<std::uint32_t>(pairs[k + 1]);
    for (std::uint32_t i = 1; i <= count(); ++i) {
      if (table_[i - 1].value != value || !item(i, &it)) continue;
      // Only these two bits are taken from the state and the others stay, unlike in
      // applyItemStates, which can replace the whole flags. Every item with the value is changed,
      // not just the first.
      std::uint32_t flags = it.flags & ~(tsmenu::kGrayed | tsmenu::kChecked);
      flags |= state & (tsmenu::kGrayed | tsmenu::kChecked);
      if (flags != it.flags) setFlags(i, flags);
    }
  }
}

// Returns how many items went, 0 for a bad index. The subtree is the run of deeper items right
// after a submenu: levels 1, 2, 3, 1 with submenu items at the first two lose three items when the
// first is deleted.
std::uint32_t TsMenuData::deleteWithSubtree(std::uint32_t index) {
  TsMenuItem it;
  if (!item(index, &it)) return 0;
  std::uint32_t n = 1;
  if (it.isSubmenu()) {
    TsMenuItem below;
    while (index + n <= count() && item(index + n, &below) && below.level > it.level) ++n;
  }
  // The range's bytes go at once: the same as deleting from the last item
  // back to the item itself.
  std::size_t from = table_[index - 1].offset;
  std::size_t to = table_[index - 1 + n].offset;
  blob_.erase(blob_.begin() + static_cast<std::ptrdiff_t>(from),
              blob_.begin() + static_cast<std::ptrdiff_t>(to));
  setCount(count() - n);
  rebuildTable();
  return n;
}

// PAIRS holds an index or a value, then a state. Values are turned into indexes before anything
// changes, so a delete only has to correct the entries still waiting.
void TsMenuData::applyItemStates(const std::int32_t* pairs, std::size_t n, bool byIndex) {
  if (!pairs) return;
  std::vector<std::pair<std::int64_t, std::int32_t>> todo;
  if (byIndex) {
    for (std::size_t k = 0; k + 1 < n; k += 2) todo.emplace_back(pairs[k], pairs[k + 1]);
  } else {
    for (std::size_t k = 0; k + 1 < n; k += 2) {
      if (pairs[k] <= 0) continue;
      for (std::uint32_t i = 1; i <= count(); ++i)
        if (table_[i - 1].value == pairs[k]) todo.emplace_back(i, pairs[k + 1]);
    }
    // The last pair, and the last item within a pair, is now handled first. Of two plain states
    // for one item, the earlier pair's is applied last and stays.
    std::reverse(todo.begin(), todo.end());
  }
  for (std::size_t k = 0; k < todo.size(); ++k) {
    std::int64_t index = todo[k].first;
    std::int32_t state = todo[k].second;
    if (index <= 0 || index > count()) continue;
    auto i = static_cast<std::uint32_t>(index);
    if (state == static_cast<std::int32_t>(tsmenu::kDelete)) {
      std::uint32_t gone = deleteWithSubtree(i);
      // Deleting index 2 with two items below it removes 3: a waiting index 6 becomes 3, while 3
      // or 4 becomes 0 and is skipped above.
      for (std::size_t m = k + 1; m < todo.size(); ++m) {
        std::int64_t& later = todo[m].first;
        if (later >= index + gone)
          later -= gone;
        else if (later >= index)
          later = 0;
      }
    } else if (state & static_cast<std::int32_t>(tsmenu::kRadio)) {
      checkRadio(i);
    } else {
      setFlags(i, static_cast<std::uint32_t>(state));
    }
  }
}

bool TsMenuData::insert(const void* data, std::size_t length, std::int32_t position, int where,
                        bool byIndex) {
  auto* p = static_cast<const std::uint8_t*>(data);
  int v = version();
  // The items are copied byte for byte, so both blobs must have the same version.
  if (!v || versionOf(p, length) != v) return false;
  if (!byIndex) {
    std::int32_t found = 0;
    for (std::uint32_t i = 1; i <= count() && !found; ++i)
      if (table_[i - 1].value == position) found = static_cast<std::int32_t>(i);
    if (!found) return false;
    position = found;
  }
  if (position < 1 || static_cast<std::uint32_t>(position) > count()) return false;
  // The inserted blob must hold its count whole; only its counted items go in.
  std::uint32_t stated = be32(p + 4);
  std::vector<TsMenuTableEntry> items = decodeTable(p, length);
  // The closing entry is not an item, hence the - 1. A blob that states 5 items but decodes only 3
  // is refused before anything changes.
  if (items.size() - 1 != stated || stated == 0) return false;
  if (std::uint64_t{count()} + stated > 0xFFFFFFFFu) return false;
  auto at = static_cast<std::uint32_t>(position);
  // Any WHERE but 1 means right behind the item's own bytes: with a submenu at POSITION the new
  // items come before its first child. For the last item, table_[at] is the closing entry.
  std::size_t offset = where == 1 ? table_[at - 1].offset : table_[at].offset;
  std::uint32_t total = count() + stated;
  // Leaves out the inserted blob's 8-byte header and any bytes behind its last counted item.
  blob_.insert(blob_.begin() + static_cast<std::ptrdiff_t>(offset), p + 8, p + items.back().offset);
  setCount(total);
  rebuildTable();
  return true;
}

// ---- Access keys ----
bool tsMenuIsAlnum(char16_t c) {
  if (c < 0x80)
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  // Greek, Cyrillic, Armenian, Hebrew and Arabic letters, and the scripts
  // and ideographs above them (punctuation blocks excluded).
  if (c >= 0x386 && c <= 0x3FF) return c != 0x387;
  if (c >= 0x400 && c <= 0x52F) return !(c >= 0x482 && c <= 0x489);
  if (c >= 0x531 && c <= 0x587) return true;
  if (c >= 0x5D0 && c <= 0x5EA) return true;
  if (c >= 0x620 && c <= 0x64A) return true;
  if (c >= 0x660 && c <= 0x669) return true;
  if (c >= 0x3041 && c <= 0x30FF) return c != 0x30FB;
  if (c >= 0x4E00 && c <= 0x9FFF) return true;
  if (c >= 0xAC00 && c <= 0xD7A3) return true;
  if (c >= 0xFF10 && c <= 0xFF19) return true;
  if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) return true;
  return false;
}

char16_t tsMenuToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, shifted by one between
    // 0x139 and 0x148 and from 0x179 on.
    bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
    // Has to come before the parity test, which would turn this even code into 0x179.
    if (c == 0x178) return 0xFF;
    if (shifted ? (c & 1) : !(c & 1)) return static_cast<char16_t>(c + 1);
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
  return c;
}

namespace {
// A doubled & is a literal one in menu text, so dropping the pairs leaves only access key marks:
// A&&B &Cut becomes ab &cut.
std::u16string lowerWithoutDoubles(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'&') {
      ++i;
      continue;
    }
    out.push_back(tsMenuToLower(text[i]));
  }
  return out;
}
}  // namespace

char16_t tsMenuAccessKey(const std::u16string& text) {
  std::u16string t = lowerWithoutDoubles(text);
  std::size_t amp = t.find(u'&');
  if (amp == std::u16string::npos || t.size() <= 1 || amp + 1 >= t.size()) return 0;
  return t[amp + 1];
}

// Collects the keys already marked, wherever they stand in the list, before handing out new ones.
// Each text without a mark then gets one at its first letter or digit not yet used: Cut and Copy
// become &Cut and C&opy. A text with no free character before its tab stays unmarked.
void tsMenuAssignAccessKeys(std::vector<std::u16string>& texts, const std::vector<bool>& hasId) {
  std::u16string used;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i >= hasId.size() || !hasId[i]) continue;
    std::u16string t = lowerWithoutDoubles(texts[i]);
    if (t.find(u'&') == std::u16string::npos)
      candidates.push_back(i);
    else if (char16_t key = tsMenuAccessKey(texts[i]))
      used.push_back(key);
  }
  for (std::size_t i : candidates) {
    std::u16string& text = texts[i];
    for (std::size_t k = 0; k < text.size() && text[k] != u'\t'; ++k) {
      char16_t c = tsMenuToLower(text[k]);
      if (!tsMenuIsAlnum(text[k]) || used.find(c) != std::u16string::npos) continue;
      text.insert(k, 1, u'&');
      used.push_back(c);
      break;
    }
  }
}

// Splits the text at the long marker and replaces the short one in the pieces between. An empty
// name leaves the markers in place.
std::u16string tsMenuReplaceObjectName(const std::u16string& text, const std::u16string& name) {
  if (name.empty()) return text;
  auto replaceAll = [&name](const std::u16string& in, const std::u16string& marker) {
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t at; (at = in.find(marker, from)) != std::u16string::npos;
         from = at + marker.size()) {
      out.append(in, from, at - from);
      out += name;
    }
    out.append(in, from, std::u16string::npos);
    return out;
  };
  // Both markers are found in the text as it came, never in the name: the
  // name is put in literally.
  std::u16string out;
  std::size_t from = 0;
  const std::u16string longMarker = u"%1$s";
  for (std::size_t at; (at = text.find(longMarker, from)) != std::u16string::npos;
       from = at + longMarker.size()) {
    out += replaceAll(text.substr(from, at - from), u"%s");
    out += name;
  }
  out += replaceAll(text.substr(from), u"%s");
  return out;
}

// ---- Building ----
namespace {
constexpr std::int32_t kMaxDepth = 64;

// Turns the flat item list into nested entries by recursion. The calls share NEXT, so a submenu's
// call consumes its children and the parent goes on with the item behind them. An item whose level
// fits none of the open menus ends the building.
struct Builder {
  TsMenuData& data;
  const std::u16string& name;
  TsMenuTextConverter convert;
  std::vector<TsMenuProblem>* problems;
  std::uint32_t next = 1;  // the index of the next item to read

  void problem(std::string text) {
    if (problems) problems->push_back({std::move(text)});
  }

  std::int32_t nextLevel() const {
    TsMenuItem it;
    return data.item(next, &it) ? it.level : 0;
  }

  std::vector<TsMenuEntry> menu(std::int32_t level) {
    // These three vectors grow together, and a refused item adds to none of them. They are local
    // to the call, so access keys are shared out per menu, not across submenus.
    std::vector<TsMenuEntry> entries;
    std::vector<std::u16string> texts;
    std::vector<bool> hasId;
    std::uint32_t radioFirst = 0, radioLast = 0, radioCheck = 0;
    bool radioPending = false;
    // Level 0 is what a missing item reads as: it never starts a menu.
    while (level != 0 && nextLevel() == level) {
      std::uint32_t index = next++;
      TsMenuItem it;
      if (!data.item(index, &it)) break;
      TsMenuEntry e;
      if (it.isSubmenu()) {
        e.kind = TsMenuEntry::kSubmenu;
        e.grayed = (it.flags & tsmenu::kGrayed) != 0;
      } else if (it.isSeparator()) {
        e.kind = TsMenuEntry::kSeparator;
      } else if (it.value < 1) {
        problem("Incorrect menu Id, or incorrect menu Id and flags combination.");
        continue;
      } else {
        e.grayed = (it.flags & tsmenu::kGrayed) != 0;
        e.checked = (it.flags & tsmenu::kChecked) != 0;
        if (it.flags & tsmenu::kRadio) {
          std::uint32_t first = 0, last = 0;
          data.radioGroup(index, &first, &last);
          // Clears the radio bit of the rest of the group in the data, so of two marked items the
          // first one built wins.
          data.checkRadio(index);
          TsMenuItem f, l;
          data.item(first, &f);
          data.item(last, &l);
          radioFirst = static_cast<std::uint32_t>(f.value) + tsmenu::kIdBase;
          radioLast = static_cast<std::uint32_t>(l.value) + tsmenu::kIdBase;
          radioCheck = static_cast<std::uint32_t>(it.value) + tsmenu::kIdBase;
          radioPending = true;
        }
        if (it.value > tsmenu::kMaxValue) {
          problem(
              "Menu ID " + std::to_string(it.value) +
              " is greator than the maximum menu ID allowed: " + std::to_string(tsmenu::kMaxValue));
          continue;
        }
        e.id = static_cast<std::uint32_t>(it.value) + tsmenu::kIdBase;
      }
      if (e.kind != TsMenuEntry::kSeparator)
        e.text = tsMenuReplaceObjectName(convert ? convert(it.text) : std::u16string(), name);
      texts.push_back(e.text);
      hasId.push_back(e.kind != TsMenuEntry::kSeparator);
      entries.push_back(std::move(e));
      // Run after each entry: a key given to an earlier entry is by now a mark in its text and so
      // counts as used.
      tsMenuAssignAccessKeys(texts, hasId);
      for (std::size_t k = 0; k < entries.size(); ++k) entries[k].text = texts[k];
      TsMenuEntry& added = entries.back();
      // The range waits for the group's last item and is stored in that entry.
      if (radioPending && added.id && added.id == radioLast) {
        added.radioFirst = radioFirst;
        added.radioLast = radioLast;
        added.radioCheck = radioCheck;
        radioPending = false;
      }
      // A nesting deeper than any menu shows stays empty, so that a hostile
      // blob cannot exhaust the stack.
      if (added.kind == TsMenuEntry::kSubmenu && level < kMaxDepth) {
        std::vector<TsMenuEntry> children = menu(level + 1);
        entries.back().children = std::move(children);
      }
    }
    return entries;
  }
};
}  // namespace

// DATA is not const because the build can clear radio bits in it. Without CONVERT the texts stay
// empty; without PROBLEMS the refused items are left out with no report.
std::vector<TsMenuEntry> tsMenuBuild(TsMenuData& data, const std::u16string& name,
                                     TsMenuTextConverter convert,
                                     std::vector<TsMenuProblem>* problems) {
  Builder b{data, name, convert, problems};
  return b.menu(1);
}
