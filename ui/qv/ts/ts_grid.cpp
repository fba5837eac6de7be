// The grid widget: the server's one-shot working selection and resource
// changes turned into grid-kit styles, sizes, values and merges on the
// grid of the native window that the installed TsGridWindows makes; value
// queries answered from the grid's contents; grid events passed to the
// callback lists.
#include "ts_grid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "al_alloc.h"
#include "ts_callback.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_editwin.h"
#include "ts_error.h"
#include "ts_event.h"
#include "ts_fontset.h"
#include "ts_quark.h"
#include "ts_resource.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Turns resource changes into kit calls on a working range that lasts for one request. setValues
// derives selectionKind from which of row, column and range changed, setWorkingSelection turns
// that into workRange, and the apply methods write styles, sizes and values there.
// clearWorkingSelection then saves the position and resets it, and getValuesHook restores it to
// answer queries about the same place. Work that needs the update lock released, such as moving
// the current cell, is noted as pending and done by carryOutPending. The widget holds its own
// copies of texts and arrays, exchanged through the take helpers.
constexpr const char kClass[] = "TsGridWidgetRec";
constexpr const char kSource[] = "grid";
constexpr const char kTag[] = "ui/qv/ts/ts_grid";

TsGridWindows g_noWindows;
// This pointer is not null at any time: it starts at the default windows, and install puts them
// back when given null.
TsGridWindows* g_windows = &g_noWindows;

void report(const char* method, int line, const std::string& text) {
  tsReport(0, kClass, method, kSource, line, text.c_str());
}

std::u16string wide(const char* xcs, std::size_t n) {
  XcsCString s;
  // The n bytes need not end in a zero, so they are copied into a string that supplies the
  // terminator before conversion.
  std::string t(xcs, n);
  s.SetXcsString(t.c_str());
  return s.text();
}
std::u16string wide(const std::string& xcs) { return wide(xcs.data(), xcs.size()); }
std::u16string wide(const char* xcs) { return xcs ? wide(xcs, std::strlen(xcs)) : u""; }

std::string xcs(const std::u16string& text, bool* failed = nullptr) {
  XcsCString s(text);
  // Room for four bytes per UTF-16 unit and a terminator, so two units get 9 bytes. The string is
  // cut at the first zero afterwards.
  std::string out(text.size() * 4 + 1, '\0');
  s.GetXcsString(out.data(), out.size());
  if (failed) *failed = s.ConversionFailed();
  out.resize(std::strlen(out.c_str()));
  return out;
}

void* allocBytes(std::size_t n) {
  if (n > 0x3FFFFFFF) return nullptr;
  // One byte more than asked is allocated, for the zero that dupBytes puts after the data. A
  // request for 0 bytes therefore still asks for a real block, and the limit above keeps n + 1
  // inside a long.
  return mal_malloc(static_cast<long>(n + 1), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
}
void freeBytes(void* p) {
  if (p) mal_free(p, kTag);
}
void* dupBytes(const void* data, std::size_t n) {
  if (!data) return nullptr;
  auto* copy = static_cast<unsigned char*>(allocBytes(n));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, data, n);
  copy[n] = 0;
  return copy;
}
TsLongArray dupArray(const TsLongArray& a) {
  if (!a.values || !a.count) return {0, nullptr};
  std::uint64_t n = std::uint64_t{a.count} * sizeof(std::int32_t);
  if (n > 0x3FFFFFFF) return {0, nullptr};
  auto* v = static_cast<std::int32_t*>(dupBytes(a.values, static_cast<std::size_t>(n)));
  // If the copy fails, the count becomes 0 too, so the count does not promise values that are not
  // there.
  return {v ? a.count : 0, v};
}
TsCountedData dupData(const TsCountedData& d) {
  if (!d.data || !d.count) return {0, nullptr};
  void* p = dupBytes(d.data, d.count);
  return {p ? d.count : 0, p};
}
char* dupText(const char* t) { return t ? tsDupString(t) : nullptr; }

bool takeText(char*& now, char*& old) {
  // Equal addresses mean that the resource was not set. Otherwise now is still the caller's text,
  // so it is copied and the widget's former copy in old is freed. The comparison is by address:
  // the same words at another address count as a change.
  if (now == old) return false;
  now = dupText(now);
  tsFreeString(old);
  old = nullptr;
  return true;
}
bool takeArray(TsLongArray& now, TsLongArray& old) {
  // The same block with another count is also a change. The copy must be made before old is freed,
  // because now may then point into that very block.
  if (now.values == old.values && now.count == old.count) return false;
  now = dupArray(now);
  freeBytes(old.values);
  old = {0, nullptr};
  return true;
}
bool takeData(TsCountedData& now, TsCountedData& old) {
  // Works as takeArray does, for a byte block: copy first, then free the former copy, and report
  // whether anything changed.
  if (now.data == old.data && now.count == old.count) return false;
  now = dupData(now);
  freeBytes(old.data);
  old = {0, nullptr};
  return true;
}

// Cardinal(-1), the mark for an unset position, becomes -1 here, which the range tests in
// setWorkingSelection reject.
std::int64_t s32(Cardinal v) { return static_cast<std::int32_t>(v); }

// A style of one user attribute.
GkStyle attribute(std::uint32_t id, const std::u16string& value) {
  GkStyle s;
  s.userAttributes[id] = value;
  return s;
}
std::u16string number(std::int64_t v) {
  std::string t = std::to_string(v);
  return std::u16string(t.begin(), t.end());
}

bool parseNumber(const char*& p, long long* out) {
  while (*p == ' ' || *p == '\t' || *p == ',') ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // At least one digit is required, so an empty text or a lone sign fails instead of reading as 0.
  if (*digits < '0' || *digits > '9') return false;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  // strtoll stops at the limits of long long on overflow, and those values fail this 32-bit test
  // as well.
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = v;
  p = end;
  return true;
}
void convertError(const char* type, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsrmTypeBase", type, "rmtype", __LINE__);
  e << "Cannot convert " << text << " from String to " << type;
  e.flush();
}
Boolean numberConverter(const char* type, const TsrmValue* from, TsrmValue* to) {
  const char* text = from && from->addr ? static_cast<const char*>(from->addr) : "";
  const char* p = text;
  long long v = 0;
  bool ok = to && to->addr && to->size == 4 && parseNumber(p, &v);
  while (ok && (*p == ' ' || *p == '\t')) ++p;
  // Whatever is left after the number and trailing blanks refuses the text: "12 " gives 12, while
  // "12x" and "12," fail. The target is written only after this test, so a failed conversion
  // leaves it as it was.
  if (!ok || *p) {
    convertError(type, text);
    return 0;
  }
  tsStoreValue(to->addr, 4, static_cast<TsArgVal>(static_cast<std::int32_t>(v)));
  return 1;
}
}  // namespace

// ---- The windows that make nothing ----
// A plain widget window without a grid: the widget keeps its place in the
// window tree and the focus list and maps nothing onto a kit.
void* TsGridWindows::create(TsGridWidgetRec* widget, void* parent, std::uint32_t, std::uint32_t style,
                            int id, int x, int y, int width, int height) {
  return TsWindowSystem::instance().createWidgetWindow(widget, parent, u"", style, x, y, width,
                                                      height, id);
}
// Null makes kit() null too, and the methods that work on the grid test for that before they use
// it.
TsGridWindow* TsGridWindows::window(void*) { return nullptr; }
std::uint32_t TsGridWindows::systemColour(int) { return 0; }
TsGridWindows& TsGridWindows::instance() { return *g_windows; }
void TsGridWindows::install(TsGridWindows* windows) {
  // Only the address is kept, so the installed object must live as long as it is in use here.
  g_windows = windows ? windows : &g_noWindows;
}

// ---- Blob readers ----
std::vector<std::string> tsGridTexts(const void* data, std::uint32_t length, std::size_t limit) {
  std::vector<std::string> out;
  const char* p = static_cast<const char*>(data);
  if (!p) return out;
  std::size_t start = 0;
  // Each zero byte ends a text, so "a", 0, 0 yields "a" and an empty text. Reading stops at limit,
  // which bounds the memory a large block can take.
  for (std::size_t i = 0; i < length && out.size() < limit; ++i) {
    if (p[i] != '\0') continue;
    out.emplace_back(p + start, i - start);
    start = i + 1;
  }
  // A last text without its zero still counts: "a", 0, "b" yields two texts.
  if (start < length && out.size() < limit) out.emplace_back(p + start, length - start);
  return out;
}

std::vector<std::pair<std::string, std::string>> tsGridEnumPairs(const void* data,
                                                                 std::uint32_t length,
                                                                 bool* missing) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<std::string> t = tsGridTexts(data, length);
  // Texts alternate between label and id. An odd number sets missing, and the label left over is
  // dropped by the loop below.
  if (missing) *missing = (t.size() % 2) != 0;
  for (std::size_t i = 0; i + 1 < t.size(); i += 2) out.emplace_back(t[i], t[i + 1]);
  return out;
}

std::vector<TsGridObjectEntry> tsGridObjectList(const void* data, std::uint32_t length) {
  std::vector<TsGridObjectEntry> out;
  const auto* p = static_cast<const unsigned char*>(data);
  if (!p) return out;
  // An entry is eight bytes, the object and then its flags. A shorter rest at the end is ignored,
  // and memcpy lets the block start at any address.
  for (std::uint32_t i = 0; i + 8 <= length; i += 8) {
    TsGridObjectEntry e{};
    std::memcpy(&e.object, p + i, 4);
    std::memcpy(&e.flags, p + i + 4, 4);
    out.push_back(e);
  }
  return out;
}

TsGridCellText tsGridSplitCell(const std::string& text) {
  TsGridCellText c;
  // The first mark byte divides the text; later ones stay in the extra part. hasExtra tells an
  // empty extra part from a text without the mark.
  std::size_t at = text.find('\x01');
  if (at == std::string::npos) {
    c.value = text;
    return c;
  }
  c.value = text.substr(0, at);
  c.extra = text.substr(at + 1);
  c.hasExtra = true;
  return c;
}

// ---- Tables ----
namespace {
// The position in this table is the number that the control resource uses, so the order must stay.
// tsGridControlId reads the table forwards and tsGridControlKind backwards; both fall back to the
// edit control, number 0.
constexpr std::uint32_t kControlIds[] = {
    tsgrid::kEdit,     tsgrid::kStatic, tsgrid::kCheckBox, tsgrid::kDropDownList,
    tsgrid::kZoomEdit, tsgrid::kDate,   tsgrid::kTime};
}
std::uint32_t tsGridControlId(std::uint32_t kind) {
  return kind < std::size(kControlIds) ? kControlIds[kind] : tsgrid::kEdit;
}
std::uint32_t tsGridControlKind(std::uint32_t id) {
  for (std::uint32_t k = 0; k < std::size(kControlIds); ++k)
    if (kControlIds[k] == id) return k;
  return 0;
}

GkColor tsGridColour(std::uint32_t p) {
  // Top bytes 0x41 to 0xFE name a system colour, counted down from 254: 0xF9000000 gives 254 - 249
  // = 5. Other values are colours themselves and keep 24 bits plus the two low bits of the top
  // byte.
  if (p >= 0x41000000u && p < 0xFF000000u) return GkColor::sys(254 - static_cast<int>(p >> 24));
  // The kit keeps the value with its kind in the top byte, as the system's
  // colour references do.
  return {false, (p & 0x00FFFFFFu) | ((p >> 24) & 3u) << 24};
}

const char16_t* tsGridFilterSeparator(int kind) {
  switch (kind) {
    case 0:
      return u"&";
    case 1:
      return u" AND ";
    default:
      return u"_";
  }
}

bool tsGridAcceptsKey(bool character, std::uint32_t k, std::uint32_t mods) {
  constexpr std::uint32_t kShift = 1, kCtrl = 4, kAlt = 8;
  // Other bits of the state must not count as modifiers, or the test for no modifiers below would
  // fail on them.
  mods &= kShift | kCtrl | kAlt;
  if (!character) {
    // End, Home, Insert without modifiers go to the grid.
    return !(mods == 0 && (k == 0x23 || k == 0x24 || k == 0x2D));
  }
  if (k == 0x1B) return true;
  bool ctrl = mods & kCtrl, alt = mods & kAlt, shift = mods & kShift;
  // A plain typed character belongs to the grid, where it edits a cell. Ctrl and Alt held together
  // are treated the same way, since keyboards with AltGr produce characters like that.
  if (!ctrl && !alt) return false;
  if (ctrl && alt) return false;
  // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Backspace arrive as these character codes and are left to the
  // grid.
  if (ctrl && !shift && (k == 3 || k == 22 || k == 24 || k == 127)) return false;
  return true;
}

// ---- Converters ----
Boolean TsStringToGridType(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                           TsrmValue* to, TsPointer*) {
  return numberConverter("GridType", from, to);
}
Boolean TsStringToControl(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*) {
  return numberConverter("Control", from, to);
}
Boolean TsStringToRange(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                        TsrmValue* to, TsPointer*) {
  const char* text = from && from->addr ? static_cast<const char*>(from->addr) : "";
  const char* p = text;
  TsRange r{};
  bool ok = to && to->addr && to->size == sizeof(TsRange);
  // The four numbers are top, left, bottom and right, so "2,1,5,3" means rows 2 to 5 and columns 1
  // to 3. Fewer than four numbers, or anything after the fourth, refuses the text.
  for (int i = 0; ok && i < 4; ++i) {
    long long v = 0;
    ok = parseNumber(p, &v);
    r.v[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  }
  while (ok && (*p == ' ' || *p == '\t')) ++p;
  if (!ok || *p) {
    convertError("Range", text);
    return 0;
  }
  // Copied after all four numbers were read, so a refused text leaves no half-written range.
  std::memcpy(to->addr, &r, sizeof r);
  return 1;
}

// ---- The widget ----
TsGridWindow* TsGridWidgetRec::gridWindow() const {
  // Looked up on each call. The result is null before the native window exists and when the
  // installed windows hold no grid, so callers must test it.
  return nativeWindow ? TsGridWindows::instance().window(nativeWindow) : nullptr;
}
GkGridCore* TsGridWidgetRec::kit() const {
  TsGridWindow* w = gridWindow();
  return w ? &w->grid() : nullptr;
}

void TsGridWidgetRec::createWindow(void* parentWindow) {
  std::uint32_t style = gridType == 0 ? kTsGridStyleTable : kTsGridStyleOther;
  nativeWindow =
      TsGridWindows::instance().create(this, parentWindow, gridType, style, kTsGridControlId, x, y,
                                       static_cast<int>(width), static_cast<int>(height));
  if (!nativeWindow) {
    tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
    return;
  }
  TsGridWindow* w = gridWindow();
  // A window without a grid is a valid result; it just has nothing more to set up.
  if (!w) return;
  if (TsWidgetRec* s = shellWidget())
    if (auto* shell = dynamic_cast<TsShellWidgetRec*>(s)) w->setTypeAhead(&shell->typeAhead);
}

void TsGridWidgetRec::windowCreated() {
  GkGridCore* g = kit();
  if (!g) {
    TsWidgetRec::windowCreated();
    return;
  }
  // The lock is held over the whole setup and put back to its former state at the end, so that a
  // caller's own lock survives.
  bool was = g->lockUpdate(true);
  hasRange = false;
  unsigned sel = gridEnableSelection == 255 ? 255u : (gridEnableSelection & 0x7Fu);
  g->setSelectionOptions(sel);
  // The counts come before the working selection, because the selection is built from them and
  // setRowCount and setColumnCount may correct them.
  setRowCount();
  setColumnCount();
  setWorkingSelection();
  applyFont();
  applyToday();
  // The base style says OFF, so isCellSynchronized is false for a cell until a style with ON is
  // laid over it.
  g->standardStyle().userAttributes[tsgrid::kAttrSynchronized] = u"OFF";
  if (fontSet && fontSet->font()) {
    GkStyle bold;
    const TsFontDescription& d = fontSet->description();
    bold.font = GkFont{wide(d.face), d.height, 700, d.italic != 0};
    if (colHeader)
      g->applyStyle(GkRange::columns(0, 0), bold);
    else if (rowHeader)
      g->applyStyle(GkRange::rows(0, 0), bold);
  }
  // The grid type: parameters and the header styles (tooltip colours, the
  // header control with its current-record marker).
  GkStyle tip;
  tip.textColor = GkColor::sys(tsgrid::kColorInfoText);
  tip.interior = GkColor::sys(tsgrid::kColorInfoBk);
  // The header with the current-record marker; in the table it keeps the
  // tooltip colours as well.
  GkStyle marker = gridType == 0 ? tip : GkStyle{};
  marker.control = tsgrid::kHeader;
  GkStyle readOnly;
  readOnly.readOnly = true;
  // Types 3 and 4 have their fields in rows instead of columns, so the roles of row 0 and column 0
  // change places below.
  bool transposed = gridType == 3 || gridType == 4;
  if (gridType == 1 || gridType == 4) {
    g->setParameters(kGkSingleRecordParameters);
    GkStyle& st = g->standardStyle();
    st.control = tsgrid::kStatic;
    st.readOnly = true;
    st.enabled = false;
    st.userAttributes[tsgrid::kAttrDisplayOnly] = u"1";
    st.interior = GkColor::sys(tsgrid::kColorBtnFace);
    // The standard style was just disabled, so the header lines have to be enabled again by the
    // style they get below.
    readOnly.enabled = true;
  } else if (gridType == 2 || gridType == 3) {
    g->setParameters(kGkMarkerParameters);
  } else {
    g->setParameters(kGkTableParameters);
  }
  // Given again after setParameters, so that the widget's own selection options are the last ones
  // set.
  g->setSelectionOptions(sel);
  g->applyStyle(transposed ? GkRange::columns(0, 0) : GkRange::rows(0, 0), tip);
  // Applied after the tooltip colours: cell 0,0 lies in both ranges and must end up with the
  // marker header.
  g->applyStyle(transposed ? GkRange::rows(0, 0) : GkRange::columns(0, 0), marker);
  if (gridType != 0) {
    g->applyStyle(GkRange::rows(0, 0), readOnly);
    g->applyStyle(GkRange::columns(0, 0), readOnly);
  }
  if (!rowHeader) g->setRowHeight(0, 0);
  if (!colHeader) g->setColWidth(0, 0);
  clearWorkingSelection();
  restoreWorkingSelection();
  applyRowHeights();
  applyColumnWidths();
  applyFieldTypes();
  // Comes after the field types, whose column styles also run through the last row.
  if (gridFooter) applyFooter();
  if (menu && !menu->isRealized()) menu->topRealize();
  if (filter && *filter) applyFilter();
  clearWorkingSelection();
  TsWidgetRec::windowCreated();
  g->lockUpdate(was);
}

void TsGridWidgetRec::setRowCount() {
  GkGridCore* g = kit();
  if (!g) return;
  if (rows == 0) {
    report("setRowCount()", __LINE__, "Grid rows = 0 not allowed");
    // The field is corrected along with the grid, since later range checks and the footer read
    // rows. A count above the kit's limit is cut down in the same way.
    rows = 1;
  }
  if (rows > static_cast<std::uint32_t>(kGkMaxCount)) rows = kGkMaxCount;
  g->setRowCount(static_cast<GkIndex>(rows));
}
void TsGridWidgetRec::setColumnCount() {
  GkGridCore* g = kit();
  if (!g) return;
  if (columns == 0) {
    report("setColumnCount()", __LINE__, "Grid columns = 0 not allowed");
    columns = 1;
  }
  if (columns > static_cast<std::uint32_t>(kGkMaxCount)) columns = kGkMaxCount;
  g->setColCount(static_cast<GkIndex>(columns));
}

bool TsGridWidgetRec::setWorkingSelection() {
  GkGridCore* g = kit();
  if (!g) return false;
  // The kit's selection update stays off until clearWorkingSelection turns it on again, so a
  // successful call here must be followed by that one.
  g->setSelectionUpdate(false);
  // Signed 64-bit copies make an unset position compare as -1, so it fails the tests below instead
  // of passing as a huge row number.
  const std::int64_t R = rows, C = columns, r = s32(row), c = s32(column);
  const std::int64_t t = s32(range.v[0]), l = s32(range.v[1]), b = s32(range.v[2]),
                     rt = s32(range.v[3]);
  hasRange = true;
  switch (selectionKind) {
    case 0:
      workRange = GkRange::cells(1, 1, static_cast<GkIndex>(R), static_cast<GkIndex>(C));
      return true;
    case 1:
      if (r >= 0 && r <= R && c >= 0 && c <= C) {
        workRange = GkRange::cells(GkIndex(r), GkIndex(c), GkIndex(r), GkIndex(c));
        return true;
      }
      break;
    case 2:
      if (r >= 0 && r <= R) {
        workRange = GkRange::cells(GkIndex(r), 1, GkIndex(r), GkIndex(C));
        return true;
      }
      break;
    case 3:
      if (c >= 0 && c <= C) {
        workRange = GkRange::cells(1, GkIndex(c), GkIndex(R), GkIndex(c));
        return true;
      }
      break;
    case 4:
      // A block must be in order and inside the grid, with 0 allowed for the headers. In a grid of
      // 10 rows, rows 2 to 5 pass, while 5 to 2 and 8 to 12 are refused.
      if (t >= 0 && t <= b && b <= R && l >= 0 && l <= rt && rt <= C) {
        workRange = GkRange::cells(GkIndex(t), GkIndex(l), GkIndex(b), GkIndex(rt));
        return true;
      }
      break;
    default:
      break;
  }
  // On failure no range is left behind: hasRange is false, and callers must skip their changes
  // when this returns false.
  hasRange = false;
  report("setSelection()", __LINE__,
         "Grid selection out of range, Row=" + std::to_string(r) + ", Column=" + std::to_string(c) +
             ". Total Rows=" + std::to_string(R) + ", Total Columns=" + std::to_string(C));
  clearWorkingSelection();
  return false;
}

void TsGridWidgetRec::clearWorkingSelection() {
  if (GkGridCore* g = kit()) g->setSelectionUpdate(true);
  // The position is saved for getValuesHook before it is wiped. A second clear without a restore
  // between them saves the wiped values, so the whole grid is then the last selection.
  lastKind = selectionKind;
  lastRow = row;
  lastColumn = column;
  lastRange = range;
  // Back to the unset mark, so that the next setValues sees a change even when it names the same
  // row again.
  row = column = Cardinal(-1);
  for (auto& v : range.v) v = ~0u;
  selectionKind = 0;
  hasRange = false;
}

void TsGridWidgetRec::restoreWorkingSelection() {
  // Brings back the position alone; workRange and hasRange stay as they are until
  // setWorkingSelection runs.
  selectionKind = lastKind;
  row = lastRow;
  column = lastColumn;
  range = lastRange;
}

void TsGridWidgetRec::applyStyle(const GkStyle& style) {
  GkGridCore* g = kit();
  if (g && hasRange) g->applyStyle(workRange, style);
}

bool TsGridWidgetRec::currentInRange(GkIndex* r, GkIndex* c) const {
  GkGridCore* g = kit();
  GkIndex cr = 0, cc = 0;
  // False without a range or a current cell, with r and c left untouched. If there is a current
  // cell outside the range, r and c are still filled in.
  if (!g || !hasRange || !g->currentCell(&cr, &cc)) return false;
  if (r) *r = cr;
  if (c) *c = cc;
  return workRange.contains(cr, cc);
}

void TsGridWidgetRec::applyControl() {
  TsGridWindow* w = gridWindow();
  // While the window holds unsent changes, the control is left alone.
  if (!w || !hasRange || w->hasUnsentChanges()) return;
  GkGridCore& g = w->grid();
  GkIndex r = 0, c = 0;
  bool moved = currentInRange(&r, &c);
  // The current cell is left before its control changes and taken up again afterwards, so that it
  // does not go on with the old control.
  if (moved) g.setCurrentCell(0, 0, 0);
  GkStyle s;
  s.control = tsGridControlId(control);
  applyStyle(s);
  if (moved) {
    bool was = notifyEnabled;
    // callCallback returns at once while this is false, so putting the cell back does not look
    // like a move by the user.
    notifyEnabled = false;
    g.setCurrentCell(r, c, kGkSetAgain);
    notifyEnabled = was;
  }
}

void TsGridWidgetRec::applyCellJustification() {
  if (!kit() || !hasRange) return;
  // The resource values are 0 for centre and 2 for the far side; anything else is the near side.
  // getValuesHook translates back in the same way.
  int align = justification == 0 ? kGkAlignCentre : justification == 2 ? kGkAlignFar : kGkAlignNear;
  if (TsEditWindows::instance().rightToLeft() && align != kGkAlignCentre) {
    // A number, date or amount field keeps its left-to-right order: its
    // sides are exchanged.
    bool transposed = gridType == 3 || gridType == 4;
    std::int64_t field = -1;
    // The field is known only when a whole column is selected, or a whole row in the transposed
    // types. For a cell, a block or the whole grid it stays -1 and the sides are not exchanged.
    if (!transposed && selectionKind == 3) field = s32(column);
    if (transposed && selectionKind == 2) field = s32(row);
    if (field >= 1 && dbFieldType.values && field <= std::int64_t{dbFieldType.count}) {
      std::int32_t type = dbFieldType.values[field - 1];
      if (type == 0 || type == 1 || type == 3)
        align = align == kGkAlignNear ? kGkAlignFar : kGkAlignNear;
    }
  }
  GkStyle s;
  s.hAlign = align;
  applyStyle(s);
}

void TsGridWidgetRec::applyEditable() {
  GkGridCore* g = kit();
  if (!g || !hasRange) return;
  // A current cell that turns read-only is left, and it is not taken up again.
  if (!editable && currentInRange()) g->setCurrentCell(0, 0, 0);
  GkStyle s;
  s.readOnly = !editable;
  applyStyle(s);
}

void TsGridWidgetRec::applyEnum() {
  GkGridCore* g = kit();
  if (!g || !hasRange) return;
  GkIndex r = 0, c = 0;
  bool moved = currentInRange(&r, &c);
  // The current cell is left while its list changes, then set again and activated so that it works
  // with the new list.
  if (moved) g->setCurrentCell(0, 0, 0);
  GkStyle s;
  s.choiceList = wide(enumText);
  applyStyle(s);
  if (moved) {
    g->setCurrentCell(r, c, kGkSetAgain);
    g->activateCurrentCell();
  }
}

void TsGridWidgetRec::setEnumArray() {
  GkGridCore* g = kit();
  if (!g || !hasRange) return;
  bool missing = false;
  auto pairs = tsGridEnumPairs(enumArray.data, enumArray.count, &missing);
  if (missing) report("setEnumArray()", __LINE__, "Listbox item ID is missing");
  std::u16string list;
  auto ids = std::make_unique<std::vector<std::u16string>>();
  for (const auto& [text, id] : pairs) {
    // The test of ids matters when the first text is empty: list is then still empty, yet the
    // second entry needs its line break, or lines and ids would no longer match.
    if (!list.empty() || !ids->empty()) list += u'\n';
    list += wide(text);
    ids->push_back(wide(id));
  }
  GkIndex r = 0, c = 0;
  bool moved = currentInRange(&r, &c);
  bool was = notifyEnabled;
  notifyEnabled = false;
  if (moved) g->setCurrentCell(0, 0, 0);
  GkStyle s;
  s.choiceList = list;
  // The style holds just the address of the id list, which getValuesHook follows later.
  s.itemData = reinterpret_cast<std::intptr_t>(ids.get());
  if (!itemIds)
    itemIds = std::make_shared<std::vector<std::unique_ptr<std::vector<std::u16string>>>>();
  // The widget keeps each id list, replaced ones included, because cells outside the present range
  // may still carry an older address. Moving the pointer leaves the list itself where it is.
  itemIds->push_back(std::move(ids));
  applyStyle(s);
  if (moved) {
    g->setCurrentCell(r, c, kGkSetAgain);
    g->activateCurrentCell();
  }
  notifyEnabled = was;
}

void TsGridWidgetRec::applyMaxLength() {
  if (!kit() || !hasRange) return;
  // The limit grows by the zero-width characters allowed for each visible one: length 10 with an
  // allowance of 2 gives 30, while the display width stays 10. The 64-bit product is then cut to
  // fit the kit's field.
  std::uint64_t limit = std::uint64_t{maxLength} *
                        (1 + std::uint64_t{TsEditWindows::instance().zeroWidthAllowance()});
  GkStyle s;
  s.userAttributes[tsgrid::kAttrDisplayWidth] = number(maxLength);
  s.maxLength = static_cast<std::int32_t>(std::min<std::uint64_t>(limit, 0x7FFFFFFE));
  applyStyle(s);
}

void TsGridWidgetRec::applyColour(bool fg) {
  if (!kit() || !hasRange) return;
  GkStyle s;
  GkColor c = tsGridColour(fg ? foreground : background);
  if (fg)
    s.textColor = c;
  else
    s.interior = c;
  applyStyle(s);
}

void TsGridWidgetRec::applyFont() {
  GkGridCore* g = kit();
  if (!g || !fontSet || !fontSet->font()) return;
  const TsFontDescription& d = fontSet->description();
  GkStyle s;
  s.font = GkFont{wide(d.face), d.height, d.weight, d.italic != 0};
  if (hasRange) applyStyle(s);
  // The whole-grid range starts at row 1 and column 1, so the headers need the font separately, in
  // bold.
  if (selectionKind == 0) {
    GkStyle bold = s;
    bold.font->weight = 700;
    if (colHeader) g->applyStyle(GkRange::columns(0, 0), bold);
    if (rowHeader) g->applyStyle(GkRange::rows(0, 0), bold);
  }
}

void TsGridWidgetRec::applyToday() {
  // The date cells' "today" is the date control's own; the native layer's
  // date control reads it from the widget when it is bound.
}

namespace {
// The sizes of a LongArray for lines FIRST..LAST (KIND 0 single value:
// every line).
template <typename Set>
void applySizes(const TsLongArray& a, int kind, std::int64_t count, std::int64_t selected,
                std::int64_t first, std::int64_t last, Set set) {
  if (!a.values || !a.count) return;
  if (kind == 0) {
    if (a.count == 1) {
      for (std::int64_t i = 1; i <= std::min<std::int64_t>(count, kGkMaxCellsPerApply); ++i)
        set(i, a.values[0]);
    } else {
      for (std::int64_t i = 1; i <= std::min<std::int64_t>(count, a.count); ++i)
        set(i, a.values[i - 1]);
    }
  } else if (kind == 2 || kind == 3) {
    set(selected, a.values[0]);
  } else if (kind == 4) {
    for (std::int64_t i = first, k = 0; i <= last && k < a.count; ++i, ++k) set(i, a.values[k]);
  }
}
}  // namespace

void TsGridWidgetRec::applyRowHeights() {
  GkGridCore* g = kit();
  if (!g || !hasRange) return;
  // A cell or a column has no row height of its own to set, so those selections become -1, which
  // applySizes ignores.
  int kind = selectionKind == 3 ? -1 : selectionKind == 1 ? -1 : selectionKind;
  // A whole-grid height beyond a screen's worth of rows walks the rows
  // that exist only: the count is the grid's.
  applySizes(rowHeight, kind, rows, workRange.top, workRange.top, workRange.bottom,
             [g](std::int64_t i, std::int32_t v) {
               g->setRowHeight(GkIndex(i), std::clamp<std::int32_t>(v, 0, kGkMaxSize));
             });
}

void TsGridWidgetRec::applyColumnWidths() {
  GkGridCore* g = kit();
  if (!g || !hasRange) return;
  // The mirror of the row case: a cell or a row selection sets no column width.
  int kind = selectionKind == 2 ? -1 : selectionKind == 1 ? -1 : selectionKind;
  bool was = g->setRedraw(false);
  applySizes(colWidth, kind, columns, workRange.left, workRange.left, workRange.right,
             [g](std::int64_t i, std::int32_t v) {
               g->setColWidth(GkIndex(i), std::clamp<std::int32_t>(v, 0, kGkMaxSize));
             });
  g->setRedraw(was);
}

void TsGridWidgetRec::applyFreeze() {
  GkGridCore* g = kit();
  if (!g) return;
  if (freezeColumns) {
    // The columns up to the selected column (or block) freeze, the first
    // one without such a selection; a refusal of the kit (a merge cut by
    // the boundary) turns the freezing off.
    GkIndex n = hasRange && selectionKind != 0 && selectionKind != 2
                    ? std::max<GkIndex>(workRange.right, 1)
                    : 1;
    if (!g->setFrozenCols(n)) freezeColumns = 0;
  } else {
    g->setFrozenCols(0);
    g->invalidate();
  }
}

void TsGridWidgetRec::applyFooter() {
  GkGridCore* g = kit();
  if (!g) return;
  // The footer is the row that the rows field names at this moment. setValues relies on this when
  // it puts the old count back to clear the old footer.
  GkRange last = GkRange::rows(GkIndex(rows), GkIndex(rows));
  GkStyle s;
  if (gridFooter) {
    s.control = tsgrid::kStatic;
    s.interior = GkColor::sys(tsgrid::kColorBtnFace);
    GkFont f;
    f.weight = 700;
    if (fontSet) {
      const TsFontDescription& d = fontSet->description();
      f = GkFont{wide(d.face), d.height, 700, d.italic != 0};
    }
    s.font = f;
  } else {
    // The kit overlays styles: the footer's look is undone attribute by
    // attribute.
    s.control = tsgrid::kEdit;
    s.interior = GkColor::sys(5);
    s.font = GkFont{};
  }
  g->applyStyle(last, s);
}

void TsGridWidgetRec::applyFieldTypes() {
  GkGridCore* g = kit();
  if (!g || !dbFieldType.values) return;
  bool transposed = gridType == 3 || gridType == 4;
  std::int64_t fields = transposed ? rows : columns;
  // Counts the value pairs used so far. Fields of type 4 take them in order: with values 1, 0, 5,
  // 6 the first such field gets checked 1 and unchecked 0, the second 5 and 6. A field without a
  // complete pair gets its type alone.
  std::uint32_t pair = 0;
  for (std::uint32_t i = 0; i < dbFieldType.count && i < fields; ++i) {
    std::int32_t type = dbFieldType.values[i];
    GkStyle s = attribute(tsgrid::kAttrFieldType, number(type));
    if (type == 4 && dbFieldValue.values && std::uint64_t{pair} * 2 + 1 < dbFieldValue.count) {
      s.userAttributes[tsgrid::kAttrChecked] = number(dbFieldValue.values[pair * 2]);
      s.userAttributes[tsgrid::kAttrUnchecked] = number(dbFieldValue.values[pair * 2 + 1]);
      ++pair;
    }
    GkIndex f = GkIndex(i + 1);
    g->applyStyle(transposed ? GkRange::rows(f, f) : GkRange::columns(f, f), s);
  }
}

void TsGridWidgetRec::applyFilter() {
  GkGridCore* g = kit();
  if (!g) return;
  GkStyle s;
  if (filter && *filter) {
    s.control = tsgrid::kFilterBitmap;
    s.userAttributes[tsgrid::kAttrTooltip] = wide(filter);
  } else {
    s.control = tsgrid::kHeader;
    // The tooltip has to be emptied expressly, because styles are laid over each other and the old
    // text would stay.
    s.userAttributes[tsgrid::kAttrTooltip] = u"";
  }
  g->applyStyle(GkRange::cells(0, 0, 0, 0), s);
}

void TsGridWidgetRec::applyStateCommand() {
  GkGridCore* g = kit();
  Cardinal cmd = gridSetState;
  // The command is taken once and reset, so that giving the same command next time is a change
  // again.
  gridSetState = 0;
  if (!g) return;
  GkRange sel = workRange;
  // workRange for a row is a run of cells from column 1. The kit is given a true row range
  // instead, which getValuesHook later needs in order to report the row in selectionArray.
  if (selectionKind == 2) sel = GkRange::rows(workRange.top, workRange.top);
  if (selectionKind == 3) sel = GkRange::columns(workRange.left, workRange.left);
  switch (cmd) {
    case 1:
      if (hasRange) g->selectRange(sel, true);
      break;
    case 2:
      if (hasRange) g->selectRange(sel, false);
      break;
    case 3:
      if (selectionKind == 1 || selectionKind == 2) {
        // Only noted here, because the grid is usually locked now; carryOutPending makes the move.
        // A row selection aims at column 0.
        pendingCurrent = true;
        pendingRow = workRange.top;
        pendingColumn = selectionKind == 1 ? workRange.left : 0;
      }
      break;
    case 4:
      // The single-record types keep the disabled look that windowCreated gave them.
      if (gridType != 1 && gridType != 4) {
        GkStyle s;
        s.enabled = true;
        applyStyle(s);
      }
      break;
    case 5: {
      // The current cell is left first, so that it does not stay active inside a disabled range.
      if (currentInRange()) g->setCurrentCell(0, 0, 0);
      GkStyle s;
      s.enabled = false;
      applyStyle(s);
      break;
    }
    case 6: {
      GkStyle s = attribute(tsgrid::kAttrDisplayOnly, u"1");
      s.readOnly = true;
      applyStyle(s);
      break;
    }
    case 7:
      // While suspended, setValues takes no update lock, carries out no pending move and returns
      // 0.
      suspended = true;
      break;
    case 8:
      suspended = false;
      break;
    default:
      break;
  }
  g->invalidate();
}

void TsGridWidgetRec::setData(const std::vector<std::string>& texts) {
  TsGridWindow* w = gridWindow();
  // With unsent changes in the window the texts are dropped whole, so they do not overwrite what
  // was typed.
  if (!w || !hasRange || w->hasUnsentChanges()) return;
  GkGridCore& g = w->grid();
  std::size_t next = 0;
  // Texts fill the range row by row: for rows 1 to 2 and columns 1 to 2, the third text goes to
  // row 2, column 1.
  for (GkIndex r = workRange.top; r <= workRange.bottom; ++r) {
    for (GkIndex c = workRange.left; c <= workRange.right; ++c) {
      if (next >= texts.size()) {
        report("setData()", __LINE__,
               "Grid data out of range, Row=" + std::to_string(r) +
                   ", Column=" + std::to_string(c) + ". Range selected ?");
        // Moving r to the last row makes the break end the outer loop too, so the shortage is
        // reported once and not for each remaining cell.
        r = workRange.bottom;
        break;
      }
      TsGridCellText t = tsGridSplitCell(texts[next++]);
      if (t.hasExtra)
        g.applyStyle(GkRange::cells(r, c, r, c), attribute(tsgrid::kAttrExtra, wide(t.extra)));
      if (r == 0 && t.value.empty() && c >= 1 && columns >= 2) {
        // An empty header text joins its cell to the header cell on its
        // left (column 1 to column 2).
        GkIndex other = c > 1 ? c - 1 : 2;
        // The neighbour may already be part of a merge, which then grows. Headers "Name", "", ""
        // merge columns 1 to 2 first; at column 3 the neighbour's merge 1 to 2 is found and
        // becomes 1 to 3.
        const GkRange* left = g.coveredRange(0, other);
        GkIndex from = std::min(c, left ? left->left : other);
        GkIndex to = std::max(c, left ? left->right : other);
        g.setCoveredCells(GkRange::cells(0, from, 0, to));
        continue;
      }
      g.setValue(r, c, wide(t.value));
    }
  }
  GkIndex cr = 0, cc = 0;
  // The current cell may have got a new value, so it is set and activated again.
  if (currentInRange(&cr, &cc)) {
    g.setCurrentCell(cr, cc, kGkSetAgain);
    g.activateCurrentCell();
  }
  g.redrawRange(workRange);
}

void TsGridWidgetRec::carryOutPending() {
  TsGridWindow* w = gridWindow();
  if (!w) return;
  if (pendingMove) {
    // Cleared before the move, so that a nested call during it does not carry it out a second
    // time.
    pendingMove = false;
    w->takeFocus();
    if (moveKind == 2 && moveKey == 516)
      w->goToRow(moveRow);
    else if (moveKind == 3 && moveKey == 516)
      w->goToColumn(moveColumn);
    else
      w->moveByKey(static_cast<std::uint32_t>(moveKey));
    // Reset so that the same moveFocus value counts as a change in the next setValues.
    moveFocus = 0;
  }
  if (pendingCurrent) {
    pendingCurrent = false;
    // If the shell is not active or changes are unsent, the request is dropped, since its flag is
    // already cleared.
    if (w->shellActive() && !w->hasUnsentChanges()) {
      w->replayTypeAhead();
      w->grid().setCurrentCell(pendingRow, pendingColumn, kGkMakeCurrent);
      w->grid().activateCurrentCell();
      w->takeFocus();
    }
  }
}

void TsGridWidgetRec::readStringArray(void* out) {
  TsGridWindow* w = gridWindow();
  if (!w || !hasRange) return;
  GkGridCore& g = w->grid();
  // Stores what is being edited first, so that the answer includes the current cell's latest text.
  g.storeCurrentCell();
  std::string all;
  std::vector<std::string> converted;
  bool failed = false;
  std::int64_t cells =
      std::int64_t{workRange.bottom - workRange.top + 1} * (workRange.right - workRange.left + 1);
  // A read of more cells than one answer can carry is refused whole.
  if (cells > kGkMaxCellsPerApply) return;
  for (GkIndex r = workRange.top; r <= workRange.bottom; ++r) {
    for (GkIndex c = workRange.left; c <= workRange.right; ++c) {
      bool bad = false;
      std::string t = xcs(g.valueOf(r, c), &bad);
      failed = failed || bad;
      all += t;
      // Each text ends with a zero, row by row, which is the layout tsGridTexts reads.
      all += '\0';
      converted.push_back(t);
      w->forgetUnsentChange(r, c);
    }
  }
  std::uint32_t need = static_cast<std::uint32_t>(all.size());
  if (need + 1 > valueCapacity) {
    // Capacity grows in steps of 1024: 1500 bytes need 1501 and get 2048. The old contents are not
    // needed, so the old block is freed first, and a failed allocation leaves capacity 0 for the
    // next try.
    std::uint32_t cap = (need + 1 + 1023) / 1024 * 1024;
    freeBytes(valueBuffer);
    valueBuffer = static_cast<char*>(allocBytes(cap));
    valueCapacity = valueBuffer ? cap : 0;
  }
  if (!valueBuffer) return;
  std::memcpy(valueBuffer, all.data(), need);
  valueBuffer[need] = 0;
  valueSize = need;
  valueConversionFailed = failed;
  // Some characters did not survive the conversion, so the converted texts are written back and
  // the grid shows what the caller received.
  if (failed) setData(converted);
  // The caller gets the widget's own buffer and must not free it. A later read may overwrite or
  // replace it.
  if (out) *static_cast<TsCountedData*>(out) = {valueSize, valueBuffer};
}

// ---- What the grid window calls ----
int TsGridWidgetRec::callCallback(TsGridCallData* data, const std::u16string* text) {
  if (!data || !notifyEnabled) return 0;
  // Without extended events the plain callback list runs and gets no text.
  if (!extendedEvents()) {
    data->text = nullptr;
    return tsCallAll(callback, data);
  }
  std::string t;
  if (text) t = xcs(*text);
  // The text lives in a local string, so the pointer holds only during the callbacks and is
  // removed before returning.
  data->text = text ? t.c_str() : nullptr;
  int result = tsCallAll(extEventCallback, data);
  data->text = nullptr;
  return result;
}

void TsGridWidgetRec::callPopupCallback(TsPointer detail) {
  // Edits are committed first, so the popup callbacks meet them as committed changes.
  commitPendingChanges();
  tsCallAll(popupCallback, detail);
}

std::vector<std::u16string> TsGridWidgetRec::splitDragNames() const {
  std::vector<std::u16string> out;
  if (!dragNames) return out;
  // The index is the column number and slot 0 stays empty. With 3 columns, "A,,C" puts "A" in slot
  // 1, nothing in slot 2 and "C" in slot 3. Missing names stay empty and surplus ones are ignored.
  out.resize(std::size_t{columns} + 1);
  std::u16string all = wide(dragNames);
  std::size_t i = 1, start = 0;
  while (i <= columns && start <= all.size()) {
    std::size_t comma = all.find(u',', start);
    std::size_t end = comma == std::u16string::npos ? all.size() : comma;
    out[i++] = all.substr(start, end - start);
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::u16string TsGridWidgetRec::getFilterText(int kind) {
  std::u16string out;
  for (const TsGridObjectEntry& e : tsGridObjectList(objectList.data, objectList.count)) {
    TsGetObjectCallData d{reinterpret_cast<void*>(static_cast<std::uintptr_t>(e.flags)), e.object,
                          nullptr};
    // The callbacks are expected to put the widget for this entry into result; an entry whose
    // result is no widget is skipped.
    tsCallAll(getObjectCallback, &d);
    auto* w = dynamic_cast<TsWidgetRec*>(d.result);
    if (!w) continue;
    std::u16string t = w->getLinkText(kind);
    if (t.empty()) continue;
    // The separator goes before each text, the first included: kind 0 with "a=1" and "b=2" gives
    // "&a=1&b=2". Empty texts add no separator.
    out += tsGridFilterSeparator(kind);
    out += t;
  }
  return out;
}

bool TsGridWidgetRec::isCellSynchronized(GkIndex r, GkIndex c) {
  GkGridCore* g = kit();
  if (!g) return false;
  // The composed style is read, so a cell without its own setting gives the OFF of the standard
  // style.
  GkStyle s = g->composeStyle(r, c);
  const std::u16string* v = s.userAttribute(tsgrid::kAttrSynchronized);
  return v && *v == u"ON";
}

void TsGridWidgetRec::reportChange(bool isLast) {
  if (TsGridWindow* w = gridWindow()) w->reportChange(isLast);
}

bool TsGridWidgetRec::acceptsKeypress(TsEventRec* event) {
  if (!event) return true;
  if (event->kind == kTsCharacter)
    return tsGridAcceptsKey(true, event->character(), event->state());
  if (event->kind == kTsKeyPressed)
    return tsGridAcceptsKey(false, event->keyCode(), event->state());
  return true;
}

bool TsGridWidgetRec::acceptsTraversal(std::uint32_t key) {
  if (key == 9 || key == 524) return true;
  GkGridCore* g = kit();
  if (!g) return true;  // a window without a grid traverses as any widget
  GkIndex r = 0, c = 0;
  // Without a current cell, and for keys other than the two above, the focus stays. Otherwise it
  // may leave only from the header line: row 0 in the transposed types, column 0 in the others.
  if (!g->currentCell(&r, &c)) return false;
  return (gridType == 3 || gridType == 4) ? r == 0 : c == 0;
}

void TsGridWidgetRec::takeFocus(bool forward) {
  TsGridWindow* w = gridWindow();
  if (!w) return;
  int mode = forward ? 0 : 1;
  if (mode == 0 && (gridType == 0 || gridType == 2 || gridType == 3)) {
    w->moveToNextCell();
    return;
  }
  bool transposed = gridType == 3 || gridType == 4;
  // Going backwards, and in either direction for types 1 and 4, the focus lands on the header cell
  // of the first line: row 1, column 0, or row 0, column 1 when transposed.
  w->grid().setCurrentCell(transposed ? 0 : 1, transposed ? 1 : 0, kGkMakeCurrent);
  w->grid().activateCurrentCell();
  w->replayTypeAhead();
}

// ---- Class operations ----
void TsGridWidgetClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsGridWidgetClassRec))) return;
  auto* w = static_cast<TsGridWidgetRec*>(newObject);
  // The fields still hold the caller's pointers at this point. From here on they are the widget's
  // own copies, which is what lets destroy and the take helpers free them.
  w->dragNames = dupText(w->dragNames);
  w->today = dupText(w->today);
  w->filter = dupText(w->filter);
  w->enumText = dupText(w->enumText);
  w->dateTimeFormat = dupText(w->dateTimeFormat);
  w->objectList = dupData(w->objectList);
  w->enumArray = dupData(w->enumArray);
  for (TsLongArray* a :
       {&w->selectionArray, &w->colWidth, &w->rowHeight, &w->dbFieldType, &w->dbFieldValue})
    *a = dupArray(*a);
  // These texts are not copied; setValues uses them during its call and then drops the pointer.
  w->stringArray = {0, nullptr};
  w->row = w->column = Cardinal(-1);
  for (auto& v : w->range.v) v = ~0u;
  w->selectionKind = 0;
  w->itemIds = std::make_shared<std::vector<std::unique_ptr<std::vector<std::u16string>>>>();
  w->valueBuffer = nullptr;
  w->valueSize = w->valueCapacity = 0;
  w->queriedHeights = w->queriedWidths = {0, nullptr};
}

void TsGridWidgetClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsGridWidgetClassRec))) return;
  auto* w = static_cast<TsGridWidgetRec*>(object);
  // The window is detached before anything is freed, so that it does not reach into data that is
  // gone.
  if (TsGridWindow* g = w->gridWindow()) g->detachWidget();
  for (char** t : {&w->dragNames, &w->today, &w->filter, &w->enumText, &w->dateTimeFormat}) {
    tsFreeString(*t);
    *t = nullptr;
  }
  for (TsCountedData* d : {&w->objectList, &w->enumArray}) {
    freeBytes(d->data);
    *d = {0, nullptr};
  }
  for (TsLongArray* a : {&w->selectionArray, &w->colWidth, &w->rowHeight, &w->dbFieldType,
                         &w->dbFieldValue, &w->queriedHeights, &w->queriedWidths}) {
    freeBytes(a->values);
    *a = {0, nullptr};
  }
  freeBytes(w->valueBuffer);
  w->valueBuffer = nullptr;
  // Releases the widget's share; the id lists go with the last holder.
  w->itemIds.reset();
}

Boolean TsGridWidgetClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsGridWidgetClassRec))) return 0;
  auto* cur = static_cast<TsGridWidgetRec*>(current);
  auto* w = static_cast<TsGridWidgetRec*>(newObject);
  w->inSetValues = true;
  bool rangeChanged = false;
  // Unset positions are -1 after the last clear, so a difference here means that the caller named
  // a position. A range outranks row and column, and both of those together mean one cell.
  for (int i = 0; i < 4; ++i) rangeChanged |= w->range.v[i] != cur->range.v[i];
  bool rowChanged = w->row != cur->row, columnChanged = w->column != cur->column;
  w->selectionKind = rangeChanged                  ? 4
                     : rowChanged && columnChanged ? 1
                     : rowChanged                  ? 2
                     : columnChanged               ? 3
                                                   : 0;
  GkGridCore* g = w->kit();
  bool locked = false, wasLocked = false;
  if (g && !w->suspended) {
    wasLocked = g->lockUpdate(true);
    locked = true;
  }
  bool font = false;
  if (w->rows != cur->rows) {
    if (cur->gridFooter && g) {
      // The old footer row must lose its look while its number is still known. Going from 10 to 12
      // rows, row 10 is reset under the old count with the footer off, then the count changes and
      // row 12 becomes the footer.
      std::uint32_t now = w->rows;
      bool footer = w->gridFooter;
      w->rows = cur->rows;
      w->gridFooter = 0;
      w->applyFooter();
      w->rows = now;
      w->gridFooter = footer;
      w->setRowCount();
      w->applyFooter();
    } else {
      w->setRowCount();
    }
    // New rows have not had the widget's font yet, so it is applied once more below.
    font = true;
  }
  if (w->columns != cur->columns) {
    w->setColumnCount();
    font = true;
  }
  if (w->gridFooter != cur->gridFooter) w->applyFooter();
  // The copies are exchanged before the selection is checked, so ownership is settled even when
  // there is no grid or the position is refused.
  bool heights = takeArray(w->rowHeight, cur->rowHeight);
  bool widths = takeArray(w->colWidth, cur->colWidth);
  takeText(w->dragNames, cur->dragNames);
  takeText(w->enumText, cur->enumText);
  takeData(w->objectList, cur->objectList);
  bool types = takeArray(w->dbFieldType, cur->dbFieldType);
  takeArray(w->dbFieldValue, cur->dbFieldValue);
  if (takeText(w->today, cur->today)) w->applyToday();
  bool data = w->stringArray.data != cur->stringArray.data ||
              w->stringArray.count != cur->stringArray.count;
  bool enumArray = false;
  if (g && w->setWorkingSelection()) {
    if (heights) w->applyRowHeights();
    if (widths) w->applyColumnWidths();
    if (data && w->stringArray.data) {
      // A blob cannot hold more texts than it has bytes, and no more than
      // the range's cells are taken.
      std::int64_t cells = std::int64_t{w->workRange.bottom - w->workRange.top + 1} *
                           (w->workRange.right - w->workRange.left + 1);
      w->setData(tsGridTexts(w->stringArray.data, w->stringArray.count,
                             static_cast<std::size_t>(std::max<std::int64_t>(cells, 0))));
    }
    if (w->gridSetState != cur->gridSetState && w->gridSetState) w->applyStateCommand();
    if (w->freezeColumns != cur->freezeColumns) w->applyFreeze();
    if (types) w->applyFieldTypes();
    if (takeText(w->dateTimeFormat, cur->dateTimeFormat))
      w->applyStyle(attribute(tsgrid::kAttrFormat, wide(w->dateTimeFormat)));
    if (w->moveFocus != cur->moveFocus && w->moveFocus) {
      w->pendingMove = true;
      // The target is copied now because the working selection is wiped before carryOutPending
      // runs.
      w->moveRow = w->workRange.top;
      w->moveColumn = w->workRange.left;
      w->moveKind = w->selectionKind;
      w->moveKey = w->moveFocus;
    }
    // The arguments are searched instead of comparing old and new fields, because a style belongs
    // to the range and not to the widget: red for column 1 and then red for column 2 leaves the
    // field unchanged but must still be applied.
    for (Cardinal i = 0; i < count; ++i) {
      if (!args[i].name) continue;
      TsQuark q = tsQuark(args[i].name);
      if (q == tsQuark(TsN_control))
        w->applyControl();
      else if (q == tsQuark(TsN_justification))
        w->applyCellJustification();
      else if (q == tsQuark(TsN_editable))
        w->applyEditable();
      else if (q == tsQuark(TsN_enum))
        w->applyEnum();
      else if (q == tsQuark(TsN_fontSet))
        font = true;
      else if (q == tsQuark(TsN_maxLength))
        w->applyMaxLength();
      else if (q == tsQuark(TsN_foreground))
        w->applyColour(true);
      else if (q == tsQuark(TsN_background))
        w->applyColour(false);
      else if (q == tsQuark(TsN_synchronized))
        w->applyStyle(attribute(tsgrid::kAttrSynchronized, w->synchronized ? u"ON" : u"OFF"));
      else if (q == tsQuark(TsN_enumArray))
        enumArray = true;
      else if (q == tsQuark(TsN_dbFieldType))
        w->applyFieldTypes();
    }
    if (enumArray) {
      // The copy is made first, since setEnumArray reads the widget's field.
      takeData(w->enumArray, cur->enumArray);
      w->setEnumArray();
    }
    if (font) w->applyFont();
  } else if (!g) {
    takeText(w->dateTimeFormat, cur->dateTimeFormat);
  }
  // When the branch above did not deal with the array, its ownership is settled here.
  if (!enumArray) takeData(w->enumArray, cur->enumArray);
  w->gridSetState = 0;
  w->clearWorkingSelection();
  // The caller's block may be gone after this call, so its address is not kept.
  w->stringArray = {0, nullptr};
  if (!g) report("setValues()", __LINE__, "Grid must be realized !!!");
  if (w->menu != cur->menu && w->menu && !w->menu->isRealized()) w->menu->topRealize();
  if (takeArray(w->selectionArray, cur->selectionArray) && g && w->selectionArray.values) {
    for (std::uint32_t i = 0; i < w->selectionArray.count; ++i) {
      std::int32_t r = w->selectionArray.values[i];
      // Rows outside the grid are skipped without a report.
      if (r >= 0 && std::uint32_t(r) <= w->rows) g->selectRange(GkRange::rows(r, r), true);
    }
  }
  if (takeText(w->filter, cur->filter)) w->applyFilter();
  // The lock is released before the pending moves, so that these act on the finished grid.
  if (locked) g->lockUpdate(wasLocked);
  if (g && !w->suspended) w->carryOutPending();
  w->inSetValues = false;
  return w->suspended ? 0 : 1;
}

void TsGridWidgetClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsGridWidgetClassRec))) return;
  auto* w = static_cast<TsGridWidgetRec*>(object);
  GkGridCore* g = w->kit();
  // The last setValues wiped its position after saving it. It is brought back here, so a query
  // speaks of the place that was set last.
  w->restoreWorkingSelection();
  if (g) w->setWorkingSelection();
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    TsQuark q = tsQuark(args[i].name);
    void* out = reinterpret_cast<void*>(args[i].value);
    if (!out) continue;
    if (q == tsQuark(TsN_stringArray)) {
      *static_cast<TsCountedData*>(out) = {0, nullptr};
      // The answer was emptied beforehand, so a read that is refused leaves a count of 0.
      w->readStringArray(out);
      continue;
    }
    if (q == tsQuark(TsN_row) || q == tsQuark(TsN_column)) {
      // The position of the last working selection.
      tsStoreValue(out, 4, static_cast<TsArgVal>(q == tsQuark(TsN_row) ? w->row : w->column));
      continue;
    }
    if (q == tsQuark(TsN_range)) {
      std::memcpy(out, &w->range, sizeof w->range);
      continue;
    }
    // The answers below come from the grid itself, so without one the caller's variables stay
    // untouched.
    if (!g) continue;
    if (q == tsQuark(TsN_rowHeight) || q == tsQuark(TsN_colWidth)) {
      bool heights = q == tsQuark(TsN_rowHeight);
      std::int64_t first = 1, last = heights ? w->rows : w->columns;
      int k = w->selectionKind;
      // Row heights are told for all rows when the whole grid or a column is selected, and widths
      // for all columns in the mirrored case. A block gives its own lines, a cell or a single line
      // just one.
      bool all = heights ? (k == 0 || k == 3) : (k == 0 || k == 2);
      if (!all && w->hasRange) {
        first = heights ? w->workRange.top : w->workRange.left;
        last = k == 4 ? (heights ? w->workRange.bottom : w->workRange.right) : first;
      }
      std::int64_t n = std::max<std::int64_t>(0, last - first + 1);
      if (n > kGkMaxCellsPerApply) n = 0;  // no answer holds a million sizes
      TsLongArray& answer = heights ? w->queriedHeights : w->queriedWidths;
      // The previous answer is freed here, so a pointer from an earlier query of the same resource
      // no longer holds.
      freeBytes(answer.values);
      answer = {0, nullptr};
      auto* v = static_cast<std::int32_t*>(allocBytes(static_cast<std::size_t>(n) * 4));
      if (v) {
        for (std::int64_t j = 0; j < n; ++j)
          v[j] = heights ? g->rowHeight(GkIndex(first + j)) : g->colWidth(GkIndex(first + j));
        answer = {static_cast<std::uint32_t>(n), v};
      }
      *static_cast<TsLongArray*>(out) = answer;
    } else if (q == tsQuark(TsN_x) || q == tsQuark(TsN_y)) {
      int px = 0, py = 0;
      // The position of the range's top left cell; without a range the answer is 0.
      if (w->hasRange) w->gridWindow()->cellOrigin(w->workRange.top, w->workRange.left, &px, &py);
      tsStoreValue(out, 4, static_cast<TsArgVal>(q == tsQuark(TsN_x) ? px : py));
    } else if (w->selectionKind == 1 && w->hasRange) {
      GkStyle s = g->composeStyle(w->workRange.top, w->workRange.left);
      if (q == tsQuark(TsN_justification)) {
        int a = s.hAlign.value_or(kGkAlignNear);
        tsStoreValue(out, 4,
                     static_cast<TsArgVal>(a == kGkAlignCentre ? 0
                                           : a == kGkAlignFar  ? 2
                                                               : 1));
      } else if (q == tsQuark(TsN_editable)) {
        *static_cast<Boolean*>(out) = s.readOnly.value_or(false) ? 0 : 1;
      } else if (q == tsQuark(TsN_enum)) {
        // The text handed out belongs to the widget and holds until enumText is replaced.
        tsFreeString(w->enumText);
        w->enumText = tsDupString(xcs(s.choiceList.value_or(u"")).c_str());
        *static_cast<char**>(out) = w->enumText;
      } else if (q == tsQuark(TsN_control)) {
        tsStoreValue(
            out, 4,
            static_cast<TsArgVal>(tsGridControlKind(s.control.value_or(g->defaultControl()))));
      } else if (q == tsQuark(TsN_enumArray) && s.control.value_or(0) == tsgrid::kDropDownList) {
        // Rebuilds the layout that enumArray is set with: text, zero, id, zero. An entry without
        // an id gets an empty one, so the pairs stay in step.
        std::string blob;
        auto entries = GkComboBoxControl::entries(s);
        const auto* ids =
            reinterpret_cast<const std::vector<std::u16string>*>(s.itemData.value_or(0));
        for (std::size_t e = 0; e < entries.size(); ++e) {
          blob += xcs(entries[e]);
          blob += '\0';
          if (ids && e < ids->size()) blob += xcs((*ids)[e]);
          blob += '\0';
        }
        freeBytes(w->enumArray.data);
        w->enumArray = dupData({static_cast<std::uint32_t>(blob.size()), blob.data()});
        *static_cast<TsCountedData*>(out) = w->enumArray;
      }
    } else if (q == tsQuark(TsN_selectionArray)) {
      // The rows selected whole, in order, once each; an answer holds at
      // most a million of them.
      std::vector<std::int32_t> selected;
      for (const GkRange& s : g->selection()) {
        GkIndex top = s.kind == kGkTable ? 1 : s.top,
                bottom = s.kind == kGkTable ? g->rowCount() : s.bottom;
        // Cell blocks and column ranges do not select whole rows, so they are left out; a
        // selection of the whole table stands for rows 1 to the last.
        if (s.kind != kGkRows && s.kind != kGkTable) continue;
        for (GkIndex r = std::max<GkIndex>(top, 1); r <= bottom && selected.size() < 0x100000; ++r)
          selected.push_back(r);
      }
      // Sorting comes first because unique drops only neighbouring repeats: rows 2 to 4 and 3 to 5
      // become 2, 3, 4, 5.
      std::sort(selected.begin(), selected.end());
      selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
      freeBytes(w->selectionArray.values);
      w->selectionArray = dupArray({static_cast<std::uint32_t>(selected.size()), selected.data()});
      *static_cast<TsLongArray*>(out) = w->selectionArray;
    }
  }
  // Saves the restored position again, so the next query still speaks of the same place.
  w->clearWorkingSelection();
}
