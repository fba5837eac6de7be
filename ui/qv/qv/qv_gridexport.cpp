// The shortcut query, shortcut file name and text, record links and the
// dropped-file block of the grid's export.
#include "qv_gridexport.h"

#include <algorithm>
#include <cstring>

namespace {
// Control ids and user attributes the builders read.
constexpr std::uint32_t kDropDownList = 171, kCheckBox = 174;
constexpr std::uint32_t kAttrExtra = 61204, kAttrFieldType = 61205, kAttrUnchecked = 61206,
                        kAttrChecked = 61207;

std::u16string ascii(std::string_view s) { return {s.begin(), s.end()}; }

std::u16string decimal(std::int64_t v) {
  std::string s = std::to_string(v);
  return ascii(s);
}

// A number as the C library's text-to-integer conversion reads it: blanks,
// a sign, digits; 0 when there are none. Saturates instead of overflowing.
std::int64_t leadingNumber(std::u16string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  std::int64_t v = 0;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
    v = std::min<std::int64_t>(v * 10 + (t[i] - u'0'), INT64_C(1) << 40);
  return negative ? -v : v;
}

// A plain decimal number: an optional sign, digits, optionally a point and
// more digits (at least one digit in all). Nothing else can reach a numeric
// field's condition.
bool isNumber(std::u16string_view t) {
  std::size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) ++digits;
  if (i < t.size() && t[i] == u'.')
    for (++i; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) ++digits;
  return digits > 0 && i == t.size();
}

std::u16string quoted(std::u16string_view v) {
  std::u16string out = u"'";
  for (char16_t c : v) {
    out += c;
    if (c == u'\'') out += u'\'';
  }
  out += u'\'';
  return out;
}

int fieldType(const GkGridCore& g, GkIndex column) {
  GkStyle header = g.composeStyle(0, column);
  const std::u16string* t = header.userAttribute(kAttrFieldType);
  return t ? static_cast<int>(leadingNumber(*t)) : 0;
}

std::u16string attributeOr(const GkStyle& s, std::uint32_t id) {
  const std::u16string* v = s.userAttribute(id);
  return v ? *v : std::u16string();
}

// The database value of a check-box cell of a type-4 column: the column's
// true or false value.
std::u16string checkBoxValue(const GkGridCore& g, GkIndex row, GkIndex column) {
  GkStyle header = g.composeStyle(0, column);
  bool checked = leadingNumber(g.valueOf(row, column)) != 0;
  return attributeOr(header, checked ? kAttrChecked : kAttrUnchecked);
}

bool hasName(const std::vector<std::u16string>& names, GkIndex column) {
  return column >= 0 && std::size_t(column) < names.size() && !names[std::size_t(column)].empty();
}

// The condition value of one cell, none when the cell gives no condition.
std::optional<std::u16string> conditionValue(const GkGridCore& g, GkIndex row, GkIndex column) {
  std::u16string value = g.valueOf(row, column);
  GkStyle style = g.composeStyle(row, column);
  switch (fieldType(g, column)) {
    case 0:
    case 5:
      return quoted(value);
    case 1:
      if (!isNumber(value)) return std::nullopt;
      return value;
    case 2:
    case 3: {
      if (value.empty()) return std::nullopt;
      const auto* ids = reinterpret_cast<const std::vector<std::u16string>*>(
          style.itemData.value_or(0));
      if (style.control.value_or(0) == kDropDownList && style.choiceList && ids) {
        // The position of the entry that reads as the cell's text (whole
        // entries; none counts as the first).
        auto entries = GkComboBoxControl::entries(style);
        std::size_t at = 0;
        auto found = std::find(entries.begin(), entries.end(), value);
        if (found != entries.end()) at = std::size_t(found - entries.begin());
        if (at >= ids->size()) return std::nullopt;
        return (*ids)[at];
      }
      return attributeOr(style, kAttrExtra);
    }
    case 4:
      if (style.control.value_or(0) != kCheckBox) return std::nullopt;
      return checkBoxValue(g, row, column);
    default:
      return std::nullopt;
  }
}

// Calls VISIT for every selected row (ranges in list order, top to bottom)
// with its column span; false when the selection covers too many cells.
template <class Visit>
bool forEachRow(const GkGridCore& g, const std::vector<GkRange>& selection, Visit&& visit) {
  if (qvSelectionCells(g, selection) > kQvExportMaxCells) return false;
  for (const GkRange& r : selection) {
    QvGridExtent e = qvGridExtent(g, r);
    for (std::int64_t row = e.top; row <= e.bottom; ++row)
      if (!visit(GkIndex(row), e.left, e.right)) return true;
  }
  return true;
}
}  // namespace

QvGridExtent qvGridExtent(const GkGridCore& g, const GkRange& r) {
  bool allRows = r.kind == kGkColumns || r.kind == kGkTable;
  bool allColumns = r.kind == kGkRows || r.kind == kGkTable;
  return {allRows ? 1 : r.top, allColumns ? 1 : r.left, allRows ? g.rowCount() : r.bottom,
          allColumns ? g.colCount() : r.right};
}

std::int64_t qvSelectionCells(const GkGridCore& g, const std::vector<GkRange>& selection) {
  std::int64_t cells = 0;
  for (const GkRange& r : selection) {
    QvGridExtent e = qvGridExtent(g, r);
    std::int64_t rows = std::int64_t{e.bottom} - e.top + 1, cols = std::int64_t{e.right} - e.left + 1;
    if (rows <= 0 || cols <= 0) continue;
    // Every row counts at least once: a row costs a visit even with no
    // column.
    cells += rows * std::max<std::int64_t>(cols, 1);
    if (cells > kQvExportMaxCells) return cells;
  }
  return cells;
}

std::u16string qvShortcutQuery(const QvGridExportSource& src,
                               const std::vector<GkRange>& selection) {
  if (!src.grid || !src.dragNames) return {};
  const GkGridCore& g = *src.grid;
  const auto& names = *src.dragNames;
  std::u16string groups;
  bool complete = forEachRow(g, selection, [&](GkIndex row, GkIndex left, GkIndex right) {
    std::u16string group;
    std::int64_t last = std::min<std::int64_t>(right, std::int64_t(names.size()) - 1);
    for (std::int64_t c = std::max<GkIndex>(left, 1); c <= last; ++c) {
      if (!hasName(names, GkIndex(c))) continue;
      const std::u16string& name = names[std::size_t(c)];
      if (name.find(u'.') == std::u16string::npos) continue;
      std::optional<std::u16string> v = conditionValue(g, row, GkIndex(c));
      if (!v) continue;
      if (!group.empty()) group += u" AND ";
      group += name + u"=" + *v;
    }
    if (!group.empty()) {
      if (!groups.empty()) groups += u" OR ";
      groups += group;
    }
    return true;
  });
  if (!complete) return {};
  if (groups.empty()) {
    // No row gave a condition: the empty pair goes, and with a filter the
    // four characters after it too.
    if (src.queryFilter.empty()) return {};
    return src.queryFilter.substr(std::min<std::size_t>(4, src.queryFilter.size()));
  }
  return u"(" + groups + u")" + src.queryFilter;
}

std::u16string qvShortcutText(const QvGridExportSource& src, const std::vector<GkRange>& selection,
                              const QvShortcutConnection& c) {
  if (!src.grid || !src.dragNames) return {};
  if (qvSelectionCells(*src.grid, selection) > kQvExportMaxCells) return {};
  std::u16string out;
  auto line = [&](std::u16string_view t) {
    out += t;
    out += u"\r\n";
  };
  line(u"[Configuration]");
  line(u"hostname=" + c.host);
  line(u"qor=" + c.environment);
  line(u"qorshell=" + c.shell);
  line(u"[Query]");
  line(u"session=" + c.session);
  line(u"company=" + decimal(c.company));
  line(u"query=" + qvShortcutQuery(src, selection));
  return out;
}

std::u16string qvShortcutFileName(std::u16string_view session, std::u16string_view guid) {
  std::u16string name = session.empty() ? std::u16string(u"TolmERP Shortcut") : std::u16string(session);
  name += u' ';
  name += guid;
  for (char16_t& ch : name) {
    // The five of the shortcut name's own rule, and what else a file name
    // cannot hold: a colon would name a stream of another file.
    if (ch < 0x20 || ch == 0x7F || std::u16string_view(u"*./?\\:<>|\"").find(ch) !=
                                      std::u16string_view::npos)
      ch = u'_';
  }
  if (name.size() > 160) {
    std::size_t cut = 160;
    if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;  // keep the pair whole
    name.resize(cut);
  }
  return name + u".qvl";
}

bool qvFieldLink(const QvGridExportSource& src, GkIndex row, GkIndex column,
                 std::u16string_view name, std::u16string* piece) {
  if (src.host.empty() || !src.grid) return false;
  std::size_t dot = name.find(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  const GkGridCore& g = *src.grid;
  std::u16string value = g.valueOf(row, column);
  if (g.composeStyle(row, column).control.value_or(0) == kCheckBox && fieldType(g, column) == 4)
    value = checkBoxValue(g, row, column);
  std::u16string escaped;
  for (char16_t ch : value) {
    if (std::u16string_view(u"%&*/=?|").find(ch) != std::u16string_view::npos) {
      static const char hex[] = "0123456789ABCDEF";
      escaped += u'%';
      escaped += char16_t(hex[ch >> 4]);
      escaped += char16_t(hex[ch & 15]);
    } else {
      escaped += ch;
    }
  }
  std::u16string table(name.substr(0, dot)), field(name.substr(dot + 1));
  *piece = src.host + u"/" + table + u"/" + field + u"/" + escaped;
  return true;
}

std::optional<std::u16string> qvRecordLink(const QvGridExportSource& src,
                                           const std::vector<GkRange>& selection) {
  if (!src.grid || !src.dragNames) return std::nullopt;
  const GkGridCore& g = *src.grid;
  const auto& names = *src.dragNames;
  std::u16string rows;
  bool failed = false;
  bool complete = forEachRow(g, selection, [&](GkIndex row, GkIndex, GkIndex) {
    std::u16string fields;
    for (GkIndex c = 1; c <= g.colCount() && std::size_t(c) < names.size(); ++c) {
      if (!hasName(names, c)) continue;
      std::u16string piece;
      if (!qvFieldLink(src, row, c, names[std::size_t(c)], &piece)) {
        failed = true;
        return false;
      }
      if (!fields.empty()) fields += u'&';
      fields += piece;
    }
    if (fields.empty()) {
      failed = true;
      return false;
    }
    if (!rows.empty()) rows += u'|';
    rows += fields + src.linkFilter;
    return true;
  });
  if (!complete || failed || rows.empty()) return std::nullopt;
  return u"cvtp://" + rows + u"?compnr=" + decimal(src.company);
}

std::size_t qvDropFilesSize(std::size_t pathUnits) { return 20 + 2 * (pathUnits + 2); }

bool qvWriteDropFiles(void* block, std::size_t size, std::u16string_view path) {
  if (!block || size < qvDropFilesSize(path.size())) return false;
  auto* b = static_cast<unsigned char*>(block);
  std::memset(b, 0, size);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, 20);  // where the list starts
  put32(16, 1);  // wide names (the point and the non-client flag stay 0)
  for (std::size_t i = 0; i < path.size(); ++i) {
    b[20 + 2 * i] = static_cast<unsigned char>(path[i] & 0xFF);
    b[21 + 2 * i] = static_cast<unsigned char>(path[i] >> 8);
  }
  return true;
}

std::u16string qvGridDumpText(const GkGridCore& g, bool* refused) {
  std::int64_t cells = (std::int64_t{g.rowCount()} + 1) * std::max<std::int64_t>(g.colCount(), 1);
  if (refused) *refused = cells > kQvExportMaxCells;
  if (cells > kQvExportMaxCells) return {};
  std::u16string out;
  for (std::int64_t r = 0; r <= g.rowCount(); ++r) {
    for (std::int64_t c = 1; c <= g.colCount(); ++c) {
      std::u16string v = g.valueOf(GkIndex(r), GkIndex(c));
      for (char16_t& ch : v)
        if (ch == u'\r' || ch == u'\n' || (r == 0 && ch == u' ')) ch = u'_';
      if (r == 0 && v.empty()) v = u"#" + decimal(c);
      out += v;
      out += c == g.colCount() ? u"\r\n" : u"\t";
    }
  }
  return out;
}
