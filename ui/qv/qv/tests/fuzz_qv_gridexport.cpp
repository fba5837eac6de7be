// Fuzz target: the shortcut query and the record link over a fixture grid
// of up to 4 rows x 3 columns ("t.a", "t.b", "t.c") with fuzzed field
// types, selection and cell values. Whatever the values, the query must
// read as "(" conditions ")" with each condition name "=" a quoted text, a
// number or one of the fixture's own ids, joined by " AND " and " OR ";
// a record link must keep one "|" per row boundary and one "&" per field
// boundary (values never add separators).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_gridexport.h"

namespace {

// The length of a condition value at T, 0 when it is none of the allowed
// forms.
std::size_t valueLength(std::u16string_view t) {
  if (!t.empty() && t[0] == u'\'') {
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (t[i] != u'\'') continue;
      if (i + 1 < t.size() && t[i + 1] == u'\'') {
        ++i;
        continue;
      }
      return i + 1;
    }
    return 0;
  }
  for (std::u16string_view id : {u"ID0", u"ID1", u"EXTRA", u"YES", u"NO"})
    if (t.substr(0, id.size()) == id) return id.size();
  std::size_t i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  std::size_t start = i;
  while (i < t.size() && ((t[i] >= u'0' && t[i] <= u'9') || t[i] == u'.')) ++i;
  return i > start ? i : 0;
}

bool wellFormed(std::u16string_view q) {
  if (q.empty()) return true;
  if (q.front() != u'(' || q.back() != u')') return false;
  q = q.substr(1, q.size() - 2);
  for (;;) {
    if (q.size() < 4 || q[0] != u't' || q[1] != u'.' || q[3] != u'=') return false;
    if (q[2] != u'a' && q[2] != u'b' && q[2] != u'c') return false;
    q.remove_prefix(4);
    std::size_t n = valueLength(q);
    if (n == 0) return false;
    q.remove_prefix(n);
    if (q.empty()) return true;
    if (q.substr(0, 5) == u" AND ")
      q.remove_prefix(5);
    else if (q.substr(0, 4) == u" OR ")
      q.remove_prefix(4);
    else
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  GkGridCore grid;
  GkIndex rows = 1 + data[0] % 4;
  grid.setRowCount(rows);
  grid.setColCount(3);
  static const std::vector<std::u16string> ids{u"ID0", u"ID1"};
  for (GkIndex c = 1; c <= 3; ++c) {
    int type = data[c] % 7;  // 6: an unknown type
    GkStyle s;
    s.userAttributes[61205] = std::u16string(1, char16_t(u'0' + type));
    s.userAttributes[61207] = u"YES";
    s.userAttributes[61206] = u"NO";
    s.userAttributes[61204] = u"EXTRA";
    if (data[c] & 0x10) s.control = 174;
    if (data[c] & 0x20) {
      s.control = 171;
      s.choiceList = u"one\ntwo";
      s.itemData = reinterpret_cast<std::intptr_t>(&ids);
    }
    grid.applyStyle(GkRange::columns(c, c), s);
  }
  // The rest: cell values as UTF-16 units, split at 0xFFFF.
  GkIndex r = 1, c = 1;
  std::u16string value;
  auto flush = [&] {
    if (r <= rows) grid.setValue(r, c, value);
    value.clear();
    if (++c > 3) {
      c = 1;
      ++r;
    }
  };
  for (std::size_t i = 4; i + 1 < size; i += 2) {
    char16_t u = char16_t(data[i] | data[i + 1] << 8);
    if (u == 0xFFFF)
      flush();
    else
      value += u;
  }
  flush();

  std::vector<std::u16string> names{u"", u"t.a", u"t.b", u"t.c"};
  QvGridExportSource src;
  src.grid = &grid;
  src.dragNames = &names;
  src.host = u"h";
  std::vector<GkRange> selection;
  switch (data[0] >> 4 & 3) {
    case 0: selection = {GkRange::rows(1, rows)}; break;
    case 1: selection = {GkRange::table()}; break;
    case 2: selection = {GkRange::cells(1, 2, rows, 3), GkRange::rows(1, 1)}; break;
    default: selection = {GkRange::columns(1, 3)}; break;
  }
  std::u16string query = qvShortcutQuery(src, selection);
  if (!wellFormed(query)) std::abort();

  auto link = qvRecordLink(src, selection);
  if (link) {
    std::int64_t visited = 0;
    for (const GkRange& g : selection) {
      QvGridExtent e = qvGridExtent(grid, g);
      visited += e.bottom - e.top + 1;
    }
    std::int64_t bars = 0, amps = 0;
    for (char16_t u : *link) {
      bars += u == u'|';
      amps += u == u'&';
    }
    if (bars != visited - 1 || amps != visited * 2) std::abort();
  }
  return 0;
}
