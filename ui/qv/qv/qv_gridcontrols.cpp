// The grid's own cell controls on the kit's bases.
#include "qv_gridcontrols.h"

#include <memory>

#include "xcscstring.h"

namespace {
// User attribute that holds the widest text, as a display width, that typing may produce in an
// edit cell; absent or 0 means no limit.
constexpr std::uint32_t kAttrDisplayWidth = 61211;

int displayWidth(std::u16string_view text) {
  return XcsCString(std::u16string(text)).GetDisplayWidth();
}

// Reads the leading decimal digits and stops at the first other character, so "12ab" gives 12,
// while null, empty or non-digit text gives 0. Clamping at each digit keeps the product from
// overflowing and lets the caller narrow the result to int without it turning negative.
std::int64_t numberOf(const std::u16string* text) {
  if (!text) return 0;
  std::int64_t v = 0;
  for (char16_t c : *text) {
    if (c < u'0' || c > u'9') break;
    v = std::min<std::int64_t>(v * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  return v;
}
}  // namespace

// The limit is checked first: with a selection or a limit of 0 or less the text is accepted before
// maxLength is looked at. A negative maxLength means no length limit. With a limit set and
// maxLength 3, "abc" plus "d" has 4 characters and is refused whatever its width.
bool qvGridEditFits(std::u16string_view text, std::u16string_view typed, int limit,
                    std::int64_t maxLength, bool hasSelection) {
  if (hasSelection || limit <= 0) return true;
  std::u16string all(text);
  all += typed;
  if (maxLength >= 0 && std::int64_t(all.size()) > maxLength) return false;
  return displayWidth(all) <= limit;
}

// Turns each CR LF pair into one space, so "a\r\nb" is stored as "a b". A CR or LF on its own is
// kept as it is.
std::u16string qvGridEditStoredText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {
// Shared by all grids in the process. The edit control reads it in bind(), so a change reaches a
// cell the next time it is bound.
bool gRightToLeft = false;
}  // namespace
void qvSetGridRightToLeft(bool on) { gRightToLeft = on; }
bool qvGridRightToLeft() { return gRightToLeft; }

void QvCGridEditWnd::bind(GkIndex row, GkIndex column) {
  GkEditControl::bind(row, column);
  // Reset before the early return, or the control would carry the direction of the previously
  // bound cell into this one.
  rightToLeft_ = false;
  if (!grid_ || row < 0 || column < 0 || !gRightToLeft) return;
  GkStyle s = grid_->composeStyle(row, column);
  const std::u16string* type = s.userAttribute(61205);
  rightToLeft_ = type && *type == u"5";
}

bool QvCGridEditWnd::onKey(std::uint32_t message, std::uint32_t key, unsigned flags) {
  // Just printable characters are measured. Control characters such as backspace (below 0x20), DEL
  // and Ctrl or Alt combinations go straight to the base, so a full cell can still be edited down.
  if (message == gkkey::kChar && !(flags & (gkkey::kModCtrl | gkkey::kModAlt)) && key >= 0x20 &&
      key != 0x7F && key <= 0xFFFF && grid_ && row_ >= 0) {
    GkStyle s = grid_->composeStyle(row_, column_);
    int limit = static_cast<int>(numberOf(s.userAttribute(kAttrDisplayWidth)));
    std::u16string typed(1, static_cast<char16_t>(key));
    if (!s.readOnly.value_or(false) &&
        !qvGridEditFits(value_, typed, limit, s.maxLength.value_or(-1), false))
      return true;  // taken and dropped: no sound, no change
  }
  return GkEditControl::onKey(message, key, flags);
}

bool QvCGridEditWnd::store() {
  // The line breaks must be folded before the base stores, since the base works on value_.
  value_ = qvGridEditStoredText(value_);
  return GkEditControl::store();
}

GkRect QvCGridZoomWnd::buttonRect(const GkRect& r) const {
  // The button sits at the right edge. In a cell too narrow for it, the left edge stops one pixel
  // inside the cell, and the inner min keeps it from passing r.right when the cell has no width.
  int left = std::max(r.right - kButtonWidth - 1, std::min(r.left + 1, r.right));
  return {left, r.top, r.right, r.bottom};
}

// An unset readOnly counts as writable and an unset enabled as enabled, so a plain style leaves
// the button usable.
bool QvCGridZoomWnd::buttonDisabled(const GkStyle& s) const {
  return s.readOnly.value_or(false) || !s.enabled.value_or(true);
}

unsigned QvCGridCheckBox::state(const GkStyle& s) const {
  unsigned v = GkCheckBoxControl::state(s);
  if (s.readOnly.value_or(false) || !s.enabled.value_or(true)) v |= kGkCheckInactive;
  return v;
}

// selChanged marks a choice not yet reported. With the list open, kSelChange sets it and the
// report waits until kCloseUp clears droppedDown_; with the list closed, the same kSelChange is
// reported at once by the test at the end.
void QvCGridComboBoxWnd::notify(int code) {
  switch (code) {
    case kSelChange: selChanged = 1; break;
    case kDropDown:
      droppedDown_ = true;
      selChanged = 0;
      break;
    case kCloseUp: droppedDown_ = false; break;
    case kSelEndOk:
    case kSelEndCancel:
      if (!droppedDown_) selChanged = 0;
      break;
    default: break;
  }
  if (!droppedDown_ && selChanged) {
    // Cleared before the call, so a notify() arriving during the report does not report the same
    // choice again.
    selChanged = 0;
    if (logic_) logic_->ReportListSelection();
  }
}

GkColor QvCGridBitMap::bitmapColor(std::uint32_t rgb) const {
  constexpr int kInfoBackground = 24;  // the system's tooltip background colour
  if (rgb == 0xFFFFFF) return GkColor::sys(kInfoBackground);
  return GkCheckBoxControl::bitmapColor(rgb);
}

std::optional<GkColor> QvCGridHeader::background() const {
  constexpr int kInactiveCaption = 3;  // the system's inactive caption colour
  return GkColor::sys(kInactiveCaption);
}

void QvCGridComboBoxWnd::dropDown() { notify(kDropDown); }

void QvCGridComboBoxWnd::closeUp(int index) {
  // The choice made while the list is down waits (selChanged) for the
  // close-up, which reports it once.
  if (index >= 0) choose(index);
  notify(index >= 0 ? kSelEndOk : kSelEndCancel);
  notify(kCloseUp);
}

bool QvCGridComboBoxWnd::choose(int index) {
  if (!GkComboBoxControl::choose(index)) return false;
  notify(kSelChange);
  return true;
}

namespace {
// Built on first use with English names, the short ones being the first three letters ("Wednesday"
// gives "Wed"). Index 0 of the weekdays is Sunday. The loader copies this object and replaces just
// the entries the system supplies, so these names remain as the fallback.
QvGridDateLocale& dateLocale() {
  static QvGridDateLocale locale = [] {
    QvGridDateLocale l;
    const char16_t* days[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                              u"Thursday", u"Friday", u"Saturday"};
    const char16_t* months[] = {u"January", u"February", u"March",     u"April",
                                u"May",     u"June",     u"July",      u"August",
                                u"September", u"October", u"November", u"December"};
    for (int i = 0; i < 7; ++i) {
      l.names.weekdays[i] = days[i];
      l.names.shortWeekdays[i] = l.names.weekdays[i].substr(0, 3);
    }
    for (int i = 0; i < 12; ++i) {
      l.names.months[i] = months[i];
      l.names.shortMonths[i] = l.names.months[i].substr(0, 3);
    }
    return l;
  }();
  return locale;
}
}  // namespace

void qvSetGridDateLocale(const QvGridDateLocale& locale) { dateLocale() = locale; }
const QvGridDateLocale& qvGridDateLocale() { return dateLocale(); }

std::u16string QvCGridDateCell::displayText(const GkStyle& s) const {
  std::u16string value = s.value.value_or(u"");
  std::string text;
  for (char16_t c : value) text += c < 0x80 ? char(c) : '?';  // value texts are ASCII
  const std::u16string* format = s.userAttribute(61208);
  const QvGridDateLocale& l = dateLocale();
  // The cell's own picture wins when it is not empty; otherwise a date cell takes the locale's
  // short date and a time cell its time picture.
  std::u16string picture = format && !format->empty() ? *format : date_ ? l.shortDate : l.time;
  return qvGridDateDisplayText(text, picture, l.names);
}

void QvCGridDateCell::bind(GkIndex row, GkIndex column) {
  GkStaticControl::bind(row, column);
  active_ = false;
  if (window_ && grid_ && row >= 0 && column >= 0)
    window_->load(value_, grid_->composeStyle(row, column));
  // Cleared after the load, so a change the picker reports while it is being filled does not leave
  // the newly bound cell marked as edited.
  modified_ = false;
}

void QvCGridDateCell::setValue(const std::u16string& value) {
  value_ = value;
  if (window_ && grid_ && row_ >= 0 && column_ >= 0)
    window_->load(value_, grid_->composeStyle(row_, column_));
}

// Once a row is bound, the picker holds the current text and value_ may lag behind it until
// store() copies it back.
std::u16string QvCGridDateCell::value() const {
  if (!window_ || row_ < 0) return value_;
  return window_->valueText();
}

// Returns false without writing when nothing was modified, no cell is bound or the cell is
// read-only. Both flags are cleared before the grid's setValue, so a store() reached from inside
// that call finds nothing left to write.
bool QvCGridDateCell::store() {
  if (!modified_ || !grid_ || row_ < 0 || column_ < 0) return false;
  if (window_) value_ = window_->valueText();
  GkStyle s = grid_->composeStyle(row_, column_);
  if (s.readOnly.value_or(false)) return false;
  active_ = false;
  modified_ = false;
  return grid_->setValue(row_, column_, value_);
}

// A request to activate is refused when there is no picker or no bound row, so callers that need
// the picker must test active_ afterwards. The picker is shown or hidden just when the state
// changes.
void QvCGridDateCell::setActive(bool on) {
  bool was = active_;
  active_ = on && window_ && grid_ && row_ >= 0;
  if (active_ && !was) window_->show(grid_->cellRect(row_, column_), grid_->composeStyle(row_, column_));
  if (!active_ && was && window_) window_->hide();
}

void QvCGridDateCell::hide() {
  if (window_) window_->hide();
  active_ = false;
}

GkRect QvCGridDateCell::buttonRect(const GkRect& r) const {
  int left = std::max(r.right - kButtonWidth - 1, std::min(r.left + 1, r.right));
  return {left, r.top, r.right, r.bottom};
}

bool QvCGridDateCell::onButtonUp(int, int, unsigned) {
  if (!window_ || !grid_ || row_ < 0) return false;
  GkStyle s = grid_->composeStyle(row_, column_);
  if (s.readOnly.value_or(false) || !s.enabled.value_or(true)) return false;
  // The picker has to be placed over the cell before it is told of the click.
  setActive(true);
  window_->buttonClicked();
  return true;
}

bool QvCGridDateCell::onGridKeyDown(std::uint32_t key, unsigned repeat, unsigned) {
  if (!grid_ || row_ < 0 || column_ < 0) return false;
  const GkRange cell = GkRange::cells(row_, column_, row_, column_);
  grid_->redrawRange(cell);
  // A modifier pressed on its own is no input for the picker (it starts a
  // Shift+Tab, a Ctrl+click, a menu key).
  if (!window_ || key == gkkey::kShift || key == gkkey::kControl || key == gkkey::kMenu)
    return false;
  GkStyle s = grid_->composeStyle(row_, column_);
  if (s.readOnly.value_or(false) || !s.enabled.value_or(true)) return false;
  setActive(true);
  if (!active_) return false;
  // Copied because handling the key may bind this control to another cell; the scroll and redraw
  // below must still concern the cell that received the key.
  const GkIndex row = row_, column = column_;
  window_->passKeyDown(key, repeat);
  if (!grid_->scrollIntoView(row, column)) grid_->redrawRange(cell);
  return true;
}

// The grid hears of the first change only; later ones are ignored until bind() or store() clears
// modified_.
void QvCGridDateCell::windowModified() {
  if (modified_ || !grid_ || row_ < 0) return;
  modified_ = true;
  grid_->onCellModified(row_, column_);
}

// Each control is handed over to the grid under its numeric identifier. The combo box also gets
// the grid itself, to which it reports list selections. The date and time cells are one class told
// apart by the flag, and they work as text only until a picker is attached.
void qvRegisterGridControls(QvGridLogic& g) {
  g.registerControl(171, u"DropDownList control for QvCgrid object",
                    std::make_unique<QvCGridComboBoxWnd>(&g));
  g.registerControl(174, u"Checkbox control for grid", std::make_unique<QvCGridCheckBox>());
  g.registerControl(173, u"A grid edit control with zoom button", std::make_unique<QvCGridZoomWnd>());
  g.registerControl(52512, u"Edit Control", std::make_unique<QvCGridEditWnd>(), true, true);
  g.registerControl(101, u"Date control for Grid", std::make_unique<QvCGridDateCell>(true));
  g.registerControl(102, u"Time control for grid", std::make_unique<QvCGridDateCell>(false));
  g.registerControl(185, u"Bitmap (checkbox) for grid (filter indication)",
                    std::make_unique<QvCGridBitMap>());
  g.registerControl(187, u"Header control for grid", std::make_unique<QvCGridHeader>());
}
