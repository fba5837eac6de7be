// The version table: per product the base versions (VRCs) chosen for the
// installation with their update and super-update VRCs, packages and
// package combinations; the update list; the info file lines that keep
// them across runs; and the lookups that combine the table with the
// solution headers.
#include "qap_vrc.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qap_int.h"

namespace qap::vrc {

namespace {

// Keeps three library-wide lists: the table of base VRCs by product row, the update list, and the
// solution headers that add_header fills. Entries come in through QapSetBaseVRC, called by the
// host or by read_vrcs for info file lines, and the other setters need the entry to exist.
// write_vrcs turns the table back into such lines. The lookups work on the table, on the headers
// or on both and match by the text of the base VRC. Nothing here locks, so calls from several
// threads must not overlap.
constexpr int kRows = 6;
// The row number is the index here and also goes into the info file, so changing the order would
// give stored entries another product. Several lookups below leave out the first product.
constexpr const char* kProducts[kRows] = {"PMC_Core_Tools",      "PMC_Core_Applications",
                                          "PMC_Lattice_Adapter", "PMC_Harbor",
                                          "PMC_Ulvar_Quay",      "PMC_Core_Addon"};
// Lengths without the terminator: an output buffer for a VRC needs 13 characters.
constexpr std::size_t kVrcMax = 12, kProductMax = 30;

// One base VRC in a product's row. Its column number identifies it in the API and in the info
// file, so entries are not removed singly. An entry with an empty base is a placeholder, made when
// the row grows past it or when another field is read before its base.
struct Entry {
  std::string product, base;
  std::string update, super_update;
  std::vector<QapPackage> packages;
  std::string paccs, pacc_descs;
  int32_t localization = 0;
  int32_t selected = 0;
  // Stays -1 until QapSetPaccs has been called for the entry.
  int32_t pacc_flag = -1;
};
struct Row {
  std::vector<Entry> entries;
};
// Only as long as the highest row set so far needs, at most kRows; rows before it may be empty.
std::vector<Row> g_rows;
// The entries per row that the info file being read announces.
int64_t g_announced[kRows] = {};

struct Update {
  std::string vrc, packages;
};
// In the order of first setting, with one element per VRC.
std::vector<Update> g_updates;

// The order matters, as several lookups stop at the first header that matches.
std::vector<Header> g_headers;

std::string str(const char* s) { return s ? std::string(s) : std::string(); }
// Cuts at the first line break, so a stored text cannot start a second line in the info file.
std::string_view line_of(std::string_view v) { return v.substr(0, v.find_first_of("\r\n")); }
void out_text(char* out, std::string_view text) {
  // A null OUT is skipped; any other must hold QAP_VRC_TEXT_MAX characters.
  if (out) copy_to(out, QAP_VRC_TEXT_MAX, text);
}

int index_error(QapData* ctx, int64_t index) {
  std::string n = std::to_string(index);
  return fail(ctx, QAP_E_INDEX, n.c_str());
}

// The entry (ROW, COL), or null after the -2170 handling.
Entry* entry_at(int row, int col, QapData* ctx) {
  // The pointer this gives holds only until the table grows or is freed, so it must not be kept
  // across QapSetBaseVRC.
  if (row < 0 || row >= static_cast<int>(g_rows.size())) {
    index_error(ctx, row);
    return nullptr;
  }
  std::vector<Entry>& e = g_rows[row].entries;
  if (col < 0 || static_cast<std::size_t>(col) >= e.size()) {
    index_error(ctx, col);
    return nullptr;
  }
  return &e[col];
}

// Replaces a stored text; -1 with -2171 when memory ran out (the text kept).
int store(std::string* dst, const char* text, QapData* ctx) {
  try {
    // A null text is stored as an empty one.
    dst->assign(str(text));
  } catch (const std::bad_alloc&) {
    return fail(ctx, QAP_E_MEMORY, "");
  }
  return 0;
}

// The text FIELD of entry (ROW, COL): stored from TEXT, or copied out to OUT.
int set_text(int row, int col, std::string Entry::*field, const char* text, QapData* ctx) {
  // FIELD chooses the member, so the update and super-update texts share one path. A null entry
  // has already been reported by entry_at.
  Entry* e = entry_at(row, col, ctx);
  return e ? store(&(e->*field), text, ctx) : -1;
}
int get_text(int row, int col, std::string Entry::*field, char* out, QapData* ctx) {
  Entry* e = entry_at(row, col, ctx);
  if (!e) return -1;
  out_text(out, e->*field);
  return 0;
}

// The text FIELD of the first entry with the base VRC VRC that has one; 2 when none has.
int text_for_base(const char* vrc, std::string Entry::*field, char* out) {
  // Unlike first_with, this passes over entries whose field is empty, so a later entry with the
  // same base can still answer.
  std::string v = str(vrc);
  for (Row& r : g_rows)
    for (Entry& e : r.entries)
      if (e.base == v && !(e.*field).empty()) {
        out_text(out, e.*field);
        return 0;
      }
  return 2;
}

// The first entry, rows and entries in order, with the base VRC VRC.
Entry* first_with(std::string_view vrc) {
  // An empty VRC matches the first placeholder, whose base is empty too.
  for (Row& r : g_rows)
    for (Entry& e : r.entries)
      if (e.base == vrc) return &e;
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The canonical decimal at the start of TEXT (no sign, no leading zero
// unless it is "0") followed by "]"; its value (at most 2^31-1) or -1.
int64_t bracketed_index(std::string_view text, std::size_t* used) {
  // "12][0]" gives 12 with USED 3, just past the bracket, while "012]" is refused. USED is set
  // only on success.
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  // Ten digits are enough for 2147483647 and keep the sum well inside 64 bits; the exact limit is
  // tested after the sum.
  if (n == 0 || n > 10 || n >= text.size() || text[n] != ']') return -1;
  if (n > 1 && text[0] == '0') return -1;
  int64_t v = 0;
  for (std::size_t k = 0; k < n; ++k) v = v * 10 + (text[k] - '0');
  if (v > INT32_MAX) return -1;
  *used = n + 1;
  return v;
}

}  // namespace

// Strips spaces only; tabs stay. The result points into the caller's text.
std::string_view trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// "a, b,,c" gives a, b, an empty item and c; "a," gives a and an empty item, while an empty text
// gives none. The items are views into TEXT, which must outlive them.
std::vector<std::string_view> items(std::string_view text) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t comma = text.find(',', pos);
    out.push_back(trim(
        text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos)));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return out;
}

// Gives the smallest index below COUNT among all places where NAME and a bracket occur in the key,
// or -1. For the key x[7]x[2], the name x and a count of 5, the 7 is out of range and the answer
// is 2.
int64_t index_in_key(std::string_view key, std::string_view name, int64_t count) {
  int64_t best = -1;
  std::string pat = std::string(name) + "[";
  for (std::size_t at = key.find(pat); at != std::string_view::npos; at = key.find(pat, at + 1)) {
    std::size_t used = 0;
    int64_t i = bracketed_index(key.substr(at + pat.size()), &used);
    if (i >= 0 && i < count && (best < 0 || i < best)) best = i;
  }
  return best;
}

int read_info_file(const char* path, int (*fn)(std::string_view, std::string_view, QapData*),
                   QapData* ctx) {
  std::string contents;
  // A file that cannot be read is treated like an empty one: the caller gets 0.
  if (!path || !read_file(path, &contents)) return 0;
  int result = 0;
  for_each_line(contents, kLineMax, [&](std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    // The split is at the first equals sign, so the value may contain more of them. A non-zero
    // answer of FN ends the reading with -1.
    if (fn(line.substr(0, eq), line.substr(eq + 1), ctx) != 0) {
      result = -1;
      return false;
    }
    return true;
  });
  return result;
}

// Takes in one info file line. The count line of a row must come before its entry lines, because a
// column is accepted only below the announced count, which starts at 0. Lines that do not fit are
// ignored.
void read_vrcs(std::string_view key, std::string_view value, QapData* ctx) {
  if (key.find("numVRCs") != std::string_view::npos) {
    for (int i = 0; i < kRows; ++i) {
      std::string k = "numVRCs[" + std::to_string(i) + "]";
      if (key.find(k) == std::string_view::npos) continue;
      int32_t n = 0;
      // An unreadable count becomes 0, and the entry lines of that row are then ignored.
      if (!parse_decimal(trim(value), true, &n)) n = 0;
      g_announced[i] = n;
    }
  }
  // An entry key is exactly "szVRCs[<row>][<col>]<field>": the row and
  // the column are taken from the key, so that a huge announced count
  // costs nothing.
  static constexpr std::string_view kHead = "szVRCs[";
  if (key.substr(0, kHead.size()) != kHead) return;
  std::size_t used = 0;
  int64_t row = bracketed_index(key.substr(kHead.size()), &used);
  if (row < 0 || row >= kRows) return;
  // In szVRCs[1][0].szPaccs the first index uses up "1]", so REST is [0].szPaccs, and after the
  // second index the field is .szPaccs.
  std::string_view rest = key.substr(kHead.size() + used);
  if (rest.empty() || rest.front() != '[') return;
  std::size_t used2 = 0;
  int64_t col = bracketed_index(rest.substr(1), &used2);
  if (col < 0 || col >= g_announced[row]) return;
  std::string_view field = rest.substr(1 + used2);
  std::string v(trim(value));
  int r = static_cast<int>(row), c = static_cast<int>(col);
  if (field == ".szBaseVRC") {
    bool selected = true;
    // A leading ~ marks a VRC that is not selected; it is taken off and is not part of the name.
    if (!v.empty() && v[0] == '~') {
      v.erase(0, 1);
      selected = false;
    }
    QapSetBaseVRC(r, c, v.c_str(), selected ? 1 : 0, ctx);
    return;
  }
  // The other fields need the entry, which its base VRC line creates.
  if (r >= static_cast<int>(g_rows.size()) ||
      static_cast<std::size_t>(c) >= g_rows[r].entries.size()) {
    // A column that QapSetBaseVRC refuses has no entry to fill, so the line is dropped.
    if (QapSetBaseVRC(r, c, "", 0, ctx) != 0) return;
  }
  // The reference holds to the end of the call, because none of the setters below grows the table.
  Entry& e = g_rows[r].entries[c];
  if (field == ".szUpdateVRCs") {
    QapSetUpdateVRC(r, c, v.c_str(), ctx);
  } else if (field == ".szSuperUpdateVRCs") {
    QapSetSuperUpdateVRC(r, c, v.c_str(), ctx);
  } else if (field == ".szPaccs") {
    // "std,ext;1" gives the paccs std,ext and the flag 1. Without a semicolon the whole value is
    // the paccs; the flag is 0 unless exactly 1 follows the first semicolon.
    std::size_t semi = v.find(';');
    std::string paccs = v.substr(0, semi);
    int flag = semi != std::string::npos && v.substr(semi + 1) == "1" ? 1 : 0;
    // This empties the descriptions, so their line has to come after this one, as write_vrcs puts
    // it.
    QapSetPaccs(r, c, paccs.c_str(), "", flag, ctx);
  } else if (field == ".szPaccDescs") {
    store(&e.pacc_descs, v.c_str(), ctx);
  }
}

// Appends to OUT. The count precedes the entries because read_vrcs needs it, and it includes
// placeholders so that columns keep their numbers. An unselected 7.6_a alone in row 1 gives
// numVRCs[1]=1 and szVRCs[1][0].szBaseVRC=~7.6_a.
void write_vrcs(std::string* out) {
  for (std::size_t i = 0; i < g_rows.size(); ++i) {
    const std::vector<Entry>& es = g_rows[i].entries;
    std::string row = std::to_string(i);
    *out += "numVRCs[" + row + "]=" + std::to_string(es.size()) + "\n";
    for (std::size_t j = 0; j < es.size(); ++j) {
      const Entry& e = es[j];
      std::string k = "szVRCs[" + row + "][" + std::to_string(j) + "]";
      if (!e.base.empty()) {
        *out += k + ".szBaseVRC=" + (e.selected ? "" : "~");
        *out += line_of(e.base);
        *out += "\n";
      }
      if (!e.update.empty()) {
        *out += k + ".szUpdateVRCs=";
        *out += line_of(e.update);
        *out += "\n";
      }
      if (!e.super_update.empty()) {
        *out += k + ".szSuperUpdateVRCs=";
        *out += line_of(e.super_update);
        *out += "\n";
      }
      if (!e.paccs.empty()) {
        // A ";" inside the paccs would move the flag on reading back.
        std::string_view p = line_of(e.paccs);
        *out += k + ".szPaccs=";
        *out += p.substr(0, p.find(';'));
        *out += ";" + std::to_string(e.pacc_flag) + "\n";
        *out += k + ".szPaccDescs=";
        *out += line_of(e.pacc_descs);
        *out += "\n";
      }
    }
  }
}

// Swapping with an empty vector drops the storage too, which clear would keep. The announced
// counts are reset as well, so later entry lines need a new count line first.
void free_vrcs() {
  std::vector<Row>().swap(g_rows);
  for (int64_t& n : g_announced) n = 0;
}
void free_update_vrcs() { std::vector<Update>().swap(g_updates); }
void free_headers() { std::vector<Header>().swap(g_headers); }

// The headers that stay are moved over in their old order, which the first-match lookups depend
// on.
void remove_headers(const std::string& key) {
  std::vector<Header> kept;
  for (Header& h : g_headers)
    if (h.pmc_key != key) kept.push_back(std::move(h));
  g_headers.swap(kept);
  if (g_headers.empty()) std::vector<Header>().swap(g_headers);
}

int add_header(Header header, QapData* ctx) {
  try {
    g_headers.push_back(std::move(header));
  } catch (const std::bad_alloc&) {
    return fail(ctx, QAP_E_MEMORY, "PMCHeader");
  }
  return 0;
}

// This is the live list: adding or removing headers can invalidate iterators and references taken
// from it.
const std::vector<Header>& headers() { return g_headers; }

namespace {

// Adds TEXT to LIST unless it is empty or already there.
void add_unique(std::vector<std::string>* list, const std::string& text) {
  if (text.empty()) return;
  for (const std::string& t : *list)
    if (t == text) return;
  list->push_back(text);
}

// Adds the sets that header H builds on, then its own, so lower layers come first. If H has the
// base new and the super-base old, the header with base old is visited first and the list becomes
// old, new. BUSY marks visited headers, which ends cycles and saves repeats.
void all_base_vrcs(std::size_t h, std::vector<bool>* busy, std::vector<std::string>* list) {
  if ((*busy)[h]) return;
  (*busy)[h] = true;
  const Header& hd = g_headers[h];
  if (!hd.superbasevrcs.empty()) {
    std::vector<std::string_view> super = items(hd.superbasevrcs);
    for (std::size_t o = 0; o < g_headers.size(); ++o) {
      if (o == h) continue;
      bool hit = false;
      for (std::string_view it : items(g_headers[o].basevrcs))
        for (std::string_view s : super)
          if (!it.empty() && it == s) hit = true;
      if (hit) {
        // Only the first other header that offers one of the super-base VRCs is followed.
        all_base_vrcs(o, busy, list);
        break;
      }
    }
  }
  // Whole comma-separated texts are added, not single items; one that the recursion already added
  // is not repeated.
  add_unique(list, hd.superbasevrcs);
  add_unique(list, hd.basevrcs);
}

}  // namespace

// Works in two passes: first the sets reached from the product's headers, then the super-base VRCs
// named by its packages. BUSY is shared by all headers of the first pass, so each is expanded
// once.
std::vector<std::string> base_vrc_sets(std::string_view product) {
  std::vector<std::string> list;
  std::vector<bool> busy(g_headers.size(), false);
  for (std::size_t h = 0; h < g_headers.size(); ++h)
    if (g_headers[h].pmc_key == product) all_base_vrcs(h, &busy, &list);
  for (const Header& hd : g_headers) {
    if (hd.pmc_key != product) continue;
    for (const QapPackage& p : hd.packages) {
      std::string s = text_of(p.superbasevrc);
      if (s.empty()) continue;
      bool begins = false;
      for (const std::string& t : list) {
        std::vector<std::string_view> it = items(t);
        // Only the first item of a set counts: the set a,b covers a, but b would still be added.
        if (!it.empty() && it.front() == s) begins = true;
      }
      if (!begins) list.push_back(s);
    }
  }
  return list;
}

}  // namespace qap::vrc

using namespace qap;
using namespace qap::vrc;

// Creates the entry or changes its base and selection; the updates, packages and paccs of an
// existing entry stay. VRC is cut to 12 characters, and ROW alone decides the product.
QAP_API int QapSetBaseVRC(int row, int col, const char* vrc, int selected, QapData* ctx) {
  if (row < 0 || row >= kRows) return index_error(ctx, row);
  if (col < 0) return index_error(ctx, col);
  std::string v = str(vrc).substr(0, kVrcMax);
  // Tested before the resize, so a huge column number cannot claim memory.
  if (col >= kMaxEntries) return fail(ctx, QAP_E_MEMORY, v.c_str());
  try {
    if (static_cast<int>(g_rows.size()) <= row) g_rows.resize(row + 1);
    std::vector<Entry>& es = g_rows[row].entries;
    // Growing fills the gap: column 3 in an empty row makes columns 0 to 3, the first three of
    // them placeholders.
    if (es.size() <= static_cast<std::size_t>(col)) es.resize(col + 1);
  } catch (const std::bad_alloc&) {
    return fail(ctx, QAP_E_MEMORY, v.c_str());
  }
  Entry& e = g_rows[row].entries[col];
  e.product = std::string(kProducts[row]).substr(0, kProductMax);
  e.base = v;
  e.selected = selected;
  return 0;
}

QAP_API int QapGetBaseVRC(int row, int col, char* vrc, int* selected, int* pacc_flag,
                          QapData* ctx) {
  Entry* e = entry_at(row, col, ctx);
  if (!e) return -1;
  // Each output may be null when the caller does not want it.
  if (vrc) copy_to(vrc, kVrcMax + 1, e->base);
  if (selected) *selected = e->selected;
  if (pacc_flag) *pacc_flag = e->pacc_flag;
  return 0;
}

// The entry must exist already; this setter does not create one.
QAP_API int QapSetUpdateVRC(int row, int col, const char* text, QapData* ctx) {
  return set_text(row, col, &Entry::update, text, ctx);
}
QAP_API int QapGetUpdateVRC(int row, int col, char* text, QapData* ctx) {
  return get_text(row, col, &Entry::update, text, ctx);
}
QAP_API int QapSetSuperUpdateVRC(int row, int col, const char* text, QapData* ctx) {
  return set_text(row, col, &Entry::super_update, text, ctx);
}
QAP_API int QapGetSuperUpdateVRC(int row, int col, char* text, QapData* ctx) {
  return get_text(row, col, &Entry::super_update, text, ctx);
}

QAP_API int QapSetPaccs(int row, int col, const char* paccs, const char* descs, int pacc_flag,
                        QapData* ctx) {
  Entry* e = entry_at(row, col, ctx);
  if (!e) return -1;
  // The old paccs are kept so that paccs and descriptions change together or not at all.
  std::string p = e->paccs;
  if (store(&e->paccs, paccs, ctx) != 0) return -1;
  if (store(&e->pacc_descs, descs, ctx) != 0) {
    e->paccs = p;
    return -1;
  }
  e->pacc_flag = pacc_flag;
  return 0;
}
QAP_API int QapGetPaccs(int row, int col, char* paccs, char* descs, int* pacc_flag, QapData* ctx) {
  Entry* e = entry_at(row, col, ctx);
  if (!e) return -1;
  out_text(paccs, e->paccs);
  out_text(descs, e->pacc_descs);
  if (pacc_flag) *pacc_flag = e->pacc_flag;
  return 0;
}

QAP_API int QapGetNumPMCKeys() { return static_cast<int>(g_rows.size()); }
// An unknown row counts as empty and sets no error, unlike in the getters.
QAP_API int QapGetNumVRCs(int row) {
  if (row < 0 || row >= static_cast<int>(g_rows.size())) return 0;
  return static_cast<int>(g_rows[row].entries.size());
}
QAP_API int QapFreeVRCs(QapData*) {
  free_vrcs();
  return 0;
}
// Only the package lists go; the entries and their VRCs stay.
QAP_API int QapFreePackages(int row, QapData*) {
  if (row >= 0 && row < static_cast<int>(g_rows.size()))
    for (Entry& e : g_rows[row].entries) std::vector<QapPackage>().swap(e.packages);
  return 0;
}

// The lines are laid over the present table, which is not emptied first. The callback answers 0
// each time, so a line that does not fit does not end the reading.
QAP_API int QapGetVRCsFromFile(const char* path, QapData* ctx) {
  return read_info_file(
      path,
      [](std::string_view k, std::string_view v, QapData* c) {
        read_vrcs(k, v, c);
        return 0;
      },
      ctx);
}

QAP_API int QapSetUpdateVRCAndPackages(const char* vrc, const char* packages, QapData* ctx) {
  // Cut before the search, so two VRCs alike in their first 12 characters share one element, and
  // the later packages replace the earlier ones.
  std::string v = str(vrc).substr(0, kVrcMax);
  for (Update& u : g_updates)
    if (u.vrc == v) return store(&u.packages, packages, ctx);
  try {
    g_updates.push_back({v, str(packages)});
  } catch (const std::bad_alloc&) {
    return fail(ctx, QAP_E_MEMORY, str(packages).c_str());
  }
  return 0;
}
// INDEX runs from 0 to one less than QapGetNumUpdateVRCs.
QAP_API int QapGetUpdateVRCAndPackages(int index, char* vrc, char* packages, QapData* ctx) {
  if (index < 0 || static_cast<std::size_t>(index) >= g_updates.size())
    return index_error(ctx, index);
  if (vrc) copy_to(vrc, kVrcMax + 1, g_updates[index].vrc);
  out_text(packages, g_updates[index].packages);
  return 0;
}
QAP_API int QapGetNumUpdateVRCs() { return static_cast<int>(g_updates.size()); }
QAP_API int QapFreeUpdateVRCs(QapData*) {
  free_update_vrcs();
  return 0;
}

QAP_API int QapGetUpdateVRCForBaseVRC(const char* vrc, char* text, QapData*) {
  return text_for_base(vrc, &Entry::update, text);
}
QAP_API int QapGetSuperUpdateVRCForBaseVRC(const char* vrc, char* text, QapData*) {
  return text_for_base(vrc, &Entry::super_update, text);
}
QAP_API int QapGetPackageForBaseVRC(const char* vrc, int index, QapPackage* package, QapData*) {
  Entry* e = first_with(str(vrc));
  // Counting INDEX up from 0 until the answer is 2 visits the whole list. Only the first entry
  // with this base is consulted.
  if (!e || index < 0 || static_cast<std::size_t>(index) >= e->packages.size()) return 2;
  if (package) *package = e->packages[index];
  return 0;
}
QAP_API int QapGetPaccsForBaseVRC(const char* vrc, char* paccs, char* descs, int* pacc_flag,
                                  QapData*) {
  Entry* e = first_with(str(vrc));
  if (!e) return 2;
  // Without paccs the two text buffers keep what the caller had in them, but the flag is still
  // given.
  if (!e->paccs.empty()) {
    out_text(paccs, e->paccs);
    out_text(descs, e->pacc_descs);
  }
  if (pacc_flag) *pacc_flag = e->pacc_flag;
  return 0;
}
QAP_API int QapSetPaccsForBaseVRC(const char* vrc, const char* paccs, const char* descs,
                                  int pacc_flag, QapData* ctx) {
  // Searches by position, since QapSetPaccs takes a row and a column; only the first matching
  // entry is changed.
  std::string v = str(vrc);
  for (std::size_t r = 0; r < g_rows.size(); ++r)
    for (std::size_t c = 0; c < g_rows[r].entries.size(); ++c)
      if (g_rows[r].entries[c].base == v)
        return QapSetPaccs(static_cast<int>(r), static_cast<int>(c), paccs, descs, pacc_flag, ctx);
  return 2;
}
QAP_API int QapIsBaseVRCSelected(const char* vrc, int* selected, QapData*) {
  std::string v = str(vrc);
  // An empty VRC is refused, since it could match a placeholder. An unknown one is no error and
  // counts as not selected.
  if (v.empty()) return -1;
  Entry* e = first_with(v);
  if (selected) *selected = e ? e->selected : 0;
  return 0;
}

QAP_API int QapGetAllPaccs(char* paccs, char* descs, QapData*) {
  // Both buffers are input as well: the texts in them start the lists, so a caller who wants a
  // fresh list must pass them empty.
  std::string p = paccs ? std::string(paccs, strnlen(paccs, QAP_VRC_TEXT_MAX - 1)) : "";
  std::string d = descs ? std::string(descs, strnlen(descs, QAP_VRC_TEXT_MAX - 1)) : "";
  for (Row& r : g_rows)
    for (Entry& e : r.entries) {
      if (e.product == kProducts[0] || e.paccs.empty()) continue;
      // With std in PACCS, an entry with ext makes std,ext. When PACCS is empty, the first entry's
      // texts are taken as they are and replace any description already there.
      if (p.empty()) {
        p = e.paccs;
        d = e.pacc_descs;
      } else {
        p += "," + e.paccs;
        d += "," + e.pacc_descs;
      }
    }
  out_text(paccs, p);
  out_text(descs, d);
  return 2;
}

QAP_API int QapSetLocalizationVRC(const char* vrc, QapData*) {
  std::string v = str(vrc);
  for (const Header& h : g_headers) {
    // Only a header that builds on a super-base and does not belong to the first product can make
    // VRC a localization.
    if (h.superbasevrcs.empty() || h.pmc_key == kProducts[0]) continue;
    for (std::string_view it : items(h.basevrcs))
      if (it == v) {
        // The mark is kept in the table: 1 means it was set, and a VRC that is in the headers but
        // not in the table gives 2.
        if (Entry* e = first_with(v)) {
          e->localization = 1;
          return 1;
        }
        return 2;
      }
  }
  return 2;
}
QAP_API int QapIsLocalizationVRC(const char* vrc, QapData*) {
  Entry* e = first_with(str(vrc));
  return e ? e->localization : 0;
}

// Gives each entry of the whole table the packages of the product's first header whose first base
// VRC equals the entry's base. A package whose name is already there is skipped, so a repeated
// call with the same headers adds nothing.
QAP_API int QapSetPackagesToInstall(const char* product, QapData* ctx) {
  std::string prod = str(product);
  for (Row& r : g_rows)
    for (Entry& e : r.entries) {
      for (const Header& h : g_headers) {
        if (h.pmc_key != prod) continue;
        std::vector<std::string_view> it = items(h.basevrcs);
        if (it.empty() || it.front() != e.base) continue;
        for (const QapPackage& p : h.packages) {
          bool have = false;
          for (const QapPackage& q : e.packages)
            if (std::strncmp(q.name, p.name, sizeof p.name) == 0) have = true;
          if (have) continue;
          try {
            e.packages.push_back(p);
          } catch (const std::bad_alloc&) {
            return fail(ctx, QAP_E_MEMORY, text_of(p.name).c_str());
          }
        }
        break;
      }
    }
  return 0;
}

QAP_API int QapGetSuperBaseVRCsForBaseVRC(char* vrc, int first_only, char* text, QapData*) {
  if (!vrc) return -1;
  std::string v(trim(std::string_view(vrc, strnlen(vrc, QAP_VRC_TEXT_MAX - 1))));
  // VRC is written back trimmed, which fits because trimming cannot lengthen it.
  copy_to(vrc, v.size() + 1, v);
  if (g_headers.empty()) return 2;
  bool hit = false;
  std::string best;
  for (const Header& h : g_headers) {
    if (h.superbasevrcs.empty() || h.pmc_key == kProducts[0]) continue;
    std::vector<std::string_view> it = items(h.basevrcs);
    // FIRST_ONLY limits the match to the first base VRC of a header; otherwise each item counts.
    if (first_only && it.size() > 1) it.resize(1);
    for (std::string_view s : it)
      if (s == v) {
        hit = true;
        // The longest text wins, the first one on a tie: 7.6_a,7.6_a_x beats 7.6_a. The measure is
        // characters, not items.
        if (h.superbasevrcs.size() > best.size()) best = h.superbasevrcs;
        break;
      }
  }
  if (!hit) return 2;
  out_text(text, best);
  return 0;
}

namespace {

// An empty list has no first item and so matches nothing, not even an empty VRC.
bool first_item_is(const Header& h, std::string_view vrc) {
  std::vector<std::string_view> it = items(h.basevrcs);
  return !it.empty() && it.front() == vrc;
}
bool last_item_is(const Header& h, std::string_view vrc) {
  std::vector<std::string_view> it = items(h.basevrcs);
  return !it.empty() && it.back() == vrc;
}
bool lists_item(const Header& h, std::string_view vrc) {
  for (std::string_view s : items(h.basevrcs))
    if (s == vrc) return true;
  return false;
}

}  // namespace

QAP_API int QapGetPaccsForBaseVRCFromHeaders(const char* product, const char* vrc, char* paccs,
                                             char* descs, QapData*) {
  if (g_headers.empty()) return 2;
  std::string prod = str(product), v = str(vrc);
  int result = 2;
  bool old_base = false;
  for (const Header& h : g_headers) {
    if (h.pmc_key != prod) continue;
    // The loop ends at the match, so only the headers up to and including it can set this.
    if (lists_item(h, "2.0_t6_bo")) old_base = true;
    if (first_item_is(h, v)) {
      out_text(paccs, trim(h.packcomb));
      out_text(descs, trim(h.paccdesc));
      result = 0;
      break;
    }
  }
  if (!old_base) return result;
  // With the old base present the answer must come from the header whose last base VRC is T61_a; a
  // match found above no longer counts.
  result = 2;
  for (const Header& h : g_headers)
    if (h.pmc_key == prod && last_item_is(h, "T61_a")) {
      out_text(paccs, trim(h.packcomb));
      out_text(descs, trim(h.paccdesc));
      return 0;
    }
  return result;
}

QAP_API int QapGetPCFlagForBaseVRCFromHeaders(const char* product, const char* vrc, char* flag,
                                              QapData* ctx) {
  std::string prod = str(product), v = str(vrc);
  for (const Header& h : g_headers) {
    if (h.pmc_key != prod || !first_item_is(h, v)) continue;
    std::string f(trim(h.pcflag));
    // A flag of 5 becomes 4 when VRC ends in _ta and the table has an entry for it. The size test
    // keeps the start position from going below zero.
    if (v.size() > 2 && v.compare(v.size() - 3, 3, "_ta") == 0 && f == "5") {
      char p[QAP_VRC_TEXT_MAX] = "", d[QAP_VRC_TEXT_MAX] = "";
      int pf = 0;
      if (QapGetPaccsForBaseVRC(v.c_str(), p, d, &pf, ctx) == 0) f = "4";
    }
    // FLAG needs two characters: one for the flag and the terminator.
    if (flag) copy_to(flag, 2, f);
    return 0;
  }
  return 2;
}

QAP_API int QapGetUVRCFromHeaders(const char* product, const char* vrc, char* text, QapData*) {
  std::string prod = str(product), v = str(vrc), out;
  int result = 2;
  bool old_base = false;
  for (const Header& h : g_headers) {
    if (h.pmc_key != prod) continue;
    if (lists_item(h, "2.0_t6_bo")) old_base = true;
    if (first_item_is(h, v)) {
      out = std::string(trim(h.update_vrc));
      result = 0;
      break;
    }
  }
  // The header ending in T61_a is asked only when the search above gave no update text.
  if (out.empty() && old_base) {
    for (const Header& h : g_headers)
      if (h.pmc_key == prod && last_item_is(h, "T61_a")) {
        out = std::string(trim(h.update_vrc));
        // The character after the second underscore becomes b: 7.6_c_a3 turns into 7.6_c_b3. A
        // text with fewer than two underscores, or nothing after the second, stays as it is.
        std::size_t u1 = out.find('_');
        std::size_t u2 = u1 == std::string::npos ? u1 : out.find('_', u1 + 1);
        if (u2 != std::string::npos && u2 + 1 < out.size()) out[u2 + 1] = 'b';
        result = 0;
        break;
      }
  }
  // TEXT is written only on success, though possibly with an empty update.
  if (result == 0) out_text(text, out);
  return result;
}

// Writes the base VRC sets of PRODUCT to PATH, each ended by 0D 0D 0A.
QAP_API int QapCreateBaseVRCsInfoFile(const char* path, const char* product, QapData* ctx) {
  std::vector<std::string> list = base_vrc_sets(str(product));
  // Answered before the file is opened, so an empty list neither creates a file nor empties an
  // existing one.
  if (list.empty()) return 2;
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return fail(ctx, -700, str(path).c_str());
  bool ok = true;
  for (const std::string& t : list) {
    std::string line = t + "\r\r\n";
    // After a failed write the later lines are skipped, but the file is still closed below.
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  // fclose stands before the test of OK, so it runs in either case, and data it cannot flush
  // counts as a failed write.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : fail(ctx, -704, str(path).c_str());
}
