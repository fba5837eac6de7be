// The grid's cell controls in real windows: the buttons the controls draw
// into their cells (the zoom edit's triangle, the date and time cells'
// arrows) and the live date and time pickers of the date and time cells,
// each a date-time picker control with a hidden plain edit over it for
// typed entry.
#include "qv_gridcontrols_win32.h"

#include <oleauto.h>

#include "qv_datefield.h"
#include "qv_datevalue.h"
#include "qv_grid_win32.h"
#include "qv_theme.h"
#include "ts_datenames.h"
#include "ts_object.h"

namespace {

// Paints the extra parts of grid cells and runs typed entry over a native date-time picker. A
// value enters through load, which fills the picker and the edit on top of it; valueText first
// ends typed entry and then turns the shared flags (nullValue, invalid, relative) and the picker's
// time into text. Keys that reach either window are mostly offered to the grid first, and the grid
// may destroy the picker meanwhile, so handlers test the window again before touching members.
// ShowEdit and EndEdit bracket typed entry, and textChanged decides whether EndEdit parses
// anything.
constexpr std::uint32_t kAttrFormat = 61208;

std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

std::u16string textOf(HWND window) {
  int n = GetWindowTextLengthW(window);
  // The buffer has room for the terminator, which the returned count leaves out. The text is cut
  // to that count because the reported length may be larger than the real one.
  std::wstring buffer(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
  int got = GetWindowTextW(window, buffer.data(), n + 1);
  buffer.resize(static_cast<size_t>(got > 0 ? got : 0));
  return std::u16string(buffer.begin(), buffer.end());
}

// GetKeyState is negative while a key is down. Shift does not count as a modifier here.
bool modifierHeld() { return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0; }

// Fills a rectangle one pixel high by drawing an empty opaque text, so no pen or brush is needed.
// The device context keeps C as its background colour afterwards.
void line(HDC dc, int x, int y, int width, COLORREF c) {
  RECT r{x, y, x + width, y + 1};
  SetBkColor(dc, c);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// A button's face: button face colour inside a raised or sunken 3-D edge;
// R becomes the area inside the edge.
void buttonFace(HDC dc, RECT& r, bool sunken) {
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  DrawEdge(dc, &r, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
}

// An unset attribute counts as the permissive case: not read-only, and enabled.
bool cellDisabled(const GkStyle& s) { return s.readOnly.value_or(false) || !s.enabled.value_or(true); }

bool displayOnly(const GkStyle& s) {
  const std::u16string* t = s.userAttribute(qvgridctl::kAttrDisplayOnly);
  return t && !t->empty();
}

}  // namespace

// ---- the buttons ---------------------------------------------------------------------------

void qvDrawZoomButton(HDC dc, const RECT& button, bool disabled, bool pressed) {
  RECT r = button;
  buttonFace(dc, r, pressed);
  // An area of 18 pixels centred vertically, holding a right-pointing
  // triangle of half its height plus one, drawn column by column, each
  // column two pixels shorter than the one before.
  constexpr int kArea = 18;
  // With an area of 18 the height is 18 / 2 + 1 = 10 and there are (10 + 1) / 2 = 5 columns, which
  // are 10, 8, 6, 4 and 2 pixels high.
  const int height = kArea / 2 + 1;
  const int columns = (height + 1) / 2;
  int areaTop = button.top + (button.bottom - button.top - kArea) / 2;
  int x = button.left + (button.right - button.left - columns) / 2;
  int top = areaTop + (kArea - height) / 2;
  COLORREF c = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // In a cell lower than 18 pixels the area starts above the button, so drawing is clipped to the
  // inside of the edge. The selection works on a copy of the region; restoring the context brings
  // back the old clipping, and the region still has to be deleted.
  HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  SaveDC(dc);
  ExtSelectClipRgn(dc, clip, RGN_AND);
  for (int i = 0, h = height; h > 0; ++i, h -= 2)
    for (int y = 0; y < h; ++y) line(dc, x + i, top + i + y, 1, c);
  RestoreDC(dc, -1);
  DeleteObject(clip);
}

void qvDrawDateButton(HDC dc, const RECT& button, bool disabled, bool pressed) {
  RECT r = button;
  buttonFace(dc, r, pressed);
  // A downward arrow of three lines, 5, 3 and 1 pixels wide, centred; when
  // disabled each line ends in a highlight pixel.
  COLORREF c = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // The three lines lie at the middle - 1, the middle and the middle + 1. Their left ends are cx -
  // 2, cx - 1 and cx, which keeps the arrow symmetric about cx.
  int cx = (button.left + button.right) / 2, top = (button.top + button.bottom) / 2 - 1;
  for (int i = 0; i < 3; ++i) {
    int width = 5 - 2 * i;
    line(dc, cx - width / 2, top + i, width, c);
    if (disabled) line(dc, cx - width / 2 + width, top + i, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

void qvDrawTimeButton(HDC dc, const RECT& button, bool disabled) {
  COLORREF c = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  // For a button from 0 to 20 the halves meet at 10. The upper arrow then takes rows 4 and 5, the
  // lower one rows 14 and 15. Neither half has a pressed look.
  int middle = (button.top + button.bottom) / 2;
  RECT upper{button.left, button.top, button.right, middle};
  RECT lower{button.left, middle, button.right, button.bottom};
  int cx = (button.left + button.right) / 2;
  // Upper half: an upward arrow, a dot over a 3-pixel line.
  RECT u = upper;
  buttonFace(dc, u, false);
  int uy = (upper.top + upper.bottom) / 2 - 1;
  line(dc, cx, uy, 1, c);
  line(dc, cx - 1, uy + 1, 3, c);
  // Lower half: a downward arrow, a 3-pixel line over a dot.
  RECT l = lower;
  buttonFace(dc, l, false);
  int ly = (lower.top + lower.bottom) / 2 - 1;
  line(dc, cx - 1, ly, 3, c);
  line(dc, cx, ly + 1, 1, c);
}

void qvDrawGridControl(HDC dc, GkControl* control, const RECT& cell, const GkStyle& style,
                       bool pressed) {
  // The control's dynamic type selects the drawing; a control of another type gets nothing extra.
  GkRect rect{cell.left, cell.top, cell.right, cell.bottom};
  if (auto* zoom = dynamic_cast<QvCGridZoomWnd*>(control)) {
    GkRect b = zoom->buttonRect(rect);
    qvDrawZoomButton(dc, RECT{b.left, b.top, b.right, b.bottom}, zoom->buttonDisabled(style),
                     pressed);
    return;
  }
  if (dynamic_cast<QvCGridHeader*>(control)) {
    RECT f = cell;
    DrawFocusRect(dc, &f);
    return;
  }
  if (auto* date = dynamic_cast<QvCGridDateCell*>(control)) {
    // Nothing for a display-only cell; the live picker covers its cell.
    if (displayOnly(style)) return;
    if (date->isActive() && date->hasWindow()) {
      // The live picker follows its cell (the grid may have scrolled).
      if (auto* picker = dynamic_cast<QvCGridDateTime*>(date->window()))
        if (picker->handle() && date->row() >= 0)
          SetWindowPos(picker->handle(), nullptr, cell.left, cell.top, cell.right - cell.left,
                       cell.bottom - cell.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      return;
    }
    GkRect b = date->buttonRect(rect);
    RECT br{b.left, b.top, b.right, b.bottom};
    if (date->isDate())
      qvDrawDateButton(dc, br, cellDisabled(style), pressed);
    else
      qvDrawTimeButton(dc, br, cellDisabled(style));
  }
}

// ---- the live pickers ----------------------------------------------------------------------

LRESULT QvCGridDateTimeEdit::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  QvCGridDateTime* p = picker_;
  // Until the picker has a window, and without a picker, this behaves as a plain edit.
  if (!p || !p->handle()) return fw::Edit::windowProc(m);
  switch (m.msg) {
    case WM_CHAR:
      // With the calendar open, characters go to the picker's default handling and neither the
      // grid nor the edit sees them.
      if (p->droppedDown) return p->callDefault(m);
      if (p->gridKey(m)) return 0;
      return fw::Edit::windowProc(m);
    case WM_KEYDOWN:
      switch (m.wParam) {
        case VK_UP:
        case VK_DOWN:
          // nullValue is cleared before EndEdit, so a typed text that is blank can still make the
          // value null. A signed text is parsed here and cannot stay relative.
          p->nullValue = false;
          p->EndEdit(false);
          p->sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
          break;
        case VK_DELETE:
          // Delete produces no character, so the change is recorded at the key-down. The EN_CHANGE
          // that follows finds textChanged set and does not report it a second time.
          if (!p->refreshing) {
            p->textChanged = true;
            p->modified();
          }
          break;
        case VK_ADD:
        // The numeric pad's plus and minus skip pickerKeyDown, so their key-down goes to the edit
        // without the grid processing it.
        case VK_SUBTRACT:
          break;
        case VK_F4:
          p->open();
          break;
        default: {
          // The window handle is kept in a local because the grid's key processing can destroy the
          // picker and this edit with it; after that no member may be read.
          HWND self = handle();
          if (p->pickerKeyDown(m)) return 0;
          if (!IsWindow(self)) return 0;
          break;
        }
      }
      return fw::Edit::windowProc(m);
    case WM_SYSKEYDOWN:
      if (m.wParam == VK_DOWN) {
        p->open();
        return fw::Edit::windowProc(m);
      }
      if (p->gridKey(m)) return 0;
      return fw::Edit::windowProc(m);
    case WM_KILLFOCUS: {
      LRESULT r = fw::Edit::windowProc(m);
      HWND to = reinterpret_cast<HWND>(m.wParam);
      // The picker and its edit count as one focus owner. When the focus leaves both, the picker
      // is told with the same target window, so its own handler ends typed entry and informs the
      // grid. A move from the edit to the picker changes nothing.
      if (to != p->handle()) p->sendMessage(WM_KILLFOCUS, m.wParam, 0);
      return r;
    }
    default:
      return fw::Edit::windowProc(m);
  }
}

bool QvCGridDateTimeEdit::onChildNotify(fw::Message& m) {
  if (m.msg == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE && picker_) {
    // Only the first change since the last load or EndEdit is reported. Text set by RefreshEdit is
    // not typed by the user, and refreshing keeps it out.
    if (!picker_->textChanged && !picker_->refreshing) {
      picker_->textChanged = true;
      picker_->modified();
    }
    m.result = 0;
    return true;
  }
  return fw::Edit::onChildNotify(m);
}

QvCGridDateTime::QvCGridDateTime(QvCGrid* grid, QvCGridDateCell* cell)
    : grid_(grid), cell_(cell), date_(cell->isDate()), edit_(this) {
  today = fw::DateTime::now();
}

QvCGridDateTime::~QvCGridDateTime() {
  // The cell is written to here, so it must still exist when its picker is destroyed. Afterwards
  // it has no window and shows only its text.
  if (cell_) cell_->setWindow(nullptr);
}

bool QvCGridDateTime::make() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  // Both windows are created invisible and with an empty rectangle; show and ShowEdit give them
  // their size.
  DWORD style = WS_CHILD | (date_ ? 0 : DTS_TIMEFORMAT);
  RECT none{0, 0, 0, 0};
  if (!createEx(0, DATETIMEPICK_CLASSW, L"", style, none, grid_->handle(), 0)) return false;
  SetWindowLongW(handle(), GWL_EXSTYLE, GetWindowLongW(handle(), GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
  // Blank names for the application and the class list switch visual styles off for this window,
  // so it is drawn in the classic look.
  if (QvTheme::IsAppThemed()) QvTheme::SetWindowTheme(handle(), L" ", L" ");
  if (date_) setMonthCalendarStyle(MCS_WEEKNUMBERS);
  // The typed-entry edit: scrolls automatically, left aligned, left to
  // right.
  if (!edit_.createEx(0, WC_EDITW, L"", WS_CHILD | ES_AUTOHSCROLL | ES_LEFT, none, handle(), 0))
    return false;
  // The cell gets its window last, so if either creation fails it stays a cell without a picker.
  cell_->setWindow(this);
  return true;
}

std::u16string QvCGridDateTime::defaultFormat() const {
  const QvGridDateLocale& l = qvGridDateLocale();
  return date_ ? l.shortDate : l.time;
}

void QvCGridDateTime::setFormat(const std::u16string& picture) {
  format = picture;
  applyFormat();
}

void QvCGridDateTime::applyFormat() {
  // No date shows as a blank field.
  std::wstring w = wide(format);
  // A null value wins over any picture: the single blank hides the date while the picker still
  // holds one, which reappears once nullValue is cleared. A null pointer makes the control return
  // to its own default format.
  sendMessage(DTM_SETFORMATW, 0,
              reinterpret_cast<LPARAM>(nullValue ? L" " : w.empty() ? nullptr : w.c_str()));
}

void QvCGridDateTime::load(const std::u16string& text, const GkStyle& style) {
  // Setting the cell's value is no change of the user's.
  loading = true;
  nullValue = text.empty();
  invalid = false;
  relative = false;
  textChanged = false;
  // The cell's format, else the control's default.
  const std::u16string* f = style.userAttribute(kAttrFormat);
  std::u16string picture = f && !f->empty() ? *f : defaultFormat();
  format = picture;
  TsDateTime v;
  std::string narrow;
  // Characters beyond ASCII become question marks instead of being cut to eight bits, which would
  // turn U+0131 into the digit 1 (0x31).
  for (char16_t c : text) narrow += c < 0x80 ? char(c) : '?';
  bool valid = !text.empty() && parseDateTimeValue(narrow, &v);
  // Text that cannot be parsed, or that the picker refuses, is shown like an empty value and is
  // not marked invalid.
  if (!valid) nullValue = true;
  if (valid) {
    fw::DateTime d(v.year, v.month, v.day, v.hour, v.minute, v.second);
    if (d.status() != fw::DateTime::valid || !QvDateTimeCtrlSetTime(handle(), d)) nullValue = true;
  }
  // The format must be applied before RefreshEdit, which copies the text the picker displays.
  // loading is cleared only after both.
  applyFormat();
  RefreshEdit();
  loading = false;
}

TsDateTime QvCGridDateTime::currentParts() const {
  // All parts stay -1 when the picker reports no valid time.
  TsDateTime t{-1, -1, -1, -1, -1, -1};
  SYSTEMTIME st{};
  if (time(&st) == GDT_VALID) t = TsDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                                              st.wSecond};
  return t;
}

std::u16string QvCGridDateTime::valueText() {
  // Reading the value closes the typed-entry edit, because pending text must be parsed before the
  // flags below mean anything.
  EndEdit(true);
  // The relative text goes to the server as typed.
  if (relative && !invalid) return relativeText;
  QvGridDateState s;
  s.invalid = invalid;
  s.nullValue = nullValue;
  s.value = currentParts();
  std::string t = qvGridDateValueText(s);  // ASCII
  return std::u16string(t.begin(), t.end());
}

void QvCGridDateTime::show(const GkRect& r, const GkStyle&) {
  if (!handle()) return;
  HFONT font = grid_->gridFont();
  sendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  edit_.sendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowPos(handle(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOREDRAW | SWP_NOACTIVATE);
  active = true;
  ShowWindow(handle(), SW_SHOW);
  // The focus follows when the grid had it (the grid knows it moved to a
  // control of its own).
  if (GetFocus() == grid_->handle()) SetFocus(handle());
}

void QvCGridDateTime::hide() {
  active = false;
  if (!handle() || !(GetWindowLongW(handle(), GWL_STYLE) & WS_VISIBLE)) return;
  HWND focus = GetFocus();
  // The focus is looked up before hiding, since hiding can move it. Handing it back to the grid
  // ends typed entry without reporting that the focus left the grid.
  bool had = focus == handle() || focus == edit_.handle();
  ShowWindow(handle(), SW_HIDE);
  if (had) SetFocus(grid_->handle());
}

void QvCGridDateTime::buttonClicked() {
  // Set first, so that the picker does not open the typed-entry edit when it gets the focus. It
  // stays set until the focus goes somewhere other than the edit.
  fromButton = true;
  nullValue = false;
  applyFormat();
  if (editShown) EndEdit(false);
  sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  if (date_)
    open();
  else
    sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
}

void QvCGridDateTime::open() {
  if (!date_ || !handle()) return;
  RECT r{};
  GetClientRect(handle(), &r);
  // For a client area of 100 by 20 the click lands at (95, 10). It is posted, so the current
  // handler finishes before the calendar opens.
  PostMessageW(handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 5, r.bottom / 2));
}

void QvCGridDateTime::modified() {
  if (cell_) cell_->windowModified();
}

bool QvCGridDateTime::gridKey(fw::Message& m) {
  if (keyFromGrid_) return false;
  return grid_->ProcessGridKey(grid_->handle(), m.msg, static_cast<std::uint32_t>(m.wParam),
                               LOWORD(m.lParam), 0);
}

void QvCGridDateTime::passKeyDown(std::uint32_t key, unsigned repeat) {
  HWND self = handle(), to = keyTarget();
  if (!to) return;
  // The grid has processed the key-down: the picker's own handling only.
  UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC) & 0xFF;
  // The low word holds the repeat count, at least 1, and the scan code starts at bit 16: scan code
  // 0x1E with no repeat gives 0x1E0001.
  LPARAM lp = static_cast<LPARAM>((repeat ? repeat & 0xFFFF : 1) | scan << 16);
  keyFromGrid_ = true;
  SendMessageW(to, WM_KEYDOWN, key, lp);
  // The key may have destroyed the picker, so the flag is reset only while the window still
  // exists.
  if (!IsWindow(self)) return;
  keyFromGrid_ = false;
  // The characters the message loop made of the key were posted to the
  // grid; they are typed into the picker, by its whole key path (the grid
  // has not seen them).
  MSG msg;
  // The target is looked up for each character, because the one before may have opened or closed
  // the edit. IsWindow is tested before keyTarget reads any member, and at most eight characters
  // are taken.
  for (int i = 0; i < 8 && IsWindow(self) && (to = keyTarget()) &&
                  PeekMessageW(&msg, grid_->handle(), WM_CHAR, WM_CHAR, PM_REMOVE);
       ++i)
    SendMessageW(to, WM_CHAR, msg.wParam, msg.lParam);
}

bool QvCGridDateTime::pickerKeyDown(fw::Message& m) {
  HWND self = handle();
  if (cell_ && cell_->row() > 0) grid_->scrollIntoView(cell_->row(), cell_->column());
  if (droppedDown) return false;
  switch (m.wParam) {
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DELETE:
      // They move within the picker's fields.
      if (!modifierHeld()) return false;
      break;
    default:
      break;
  }
  // Whether the grid took the key is ignored: the caller skips the default handling only if the
  // window is gone.
  gridKey(m);
  return !IsWindow(self);
}

void QvCGridDateTime::ShowEdit() {
  if (editShown || !edit_.handle()) return;
  relative = false;
  // Set before the focus moves, so that a WM_SETFOCUS in between cannot start typed entry again.
  // The picker sees the focus go to its own edit and does not end the entry.
  editShown = true;
  RefreshEdit();
  RECT r{};
  GetClientRect(handle(), &r);
  // The button strip on the right stays uncovered: a picker 100 pixels wide gets an edit of 85.
  r.right -= QvCGridDateCell::kButtonWidth;
  SetWindowPos(edit_.handle(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE);
  ShowWindow(edit_.handle(), SW_SHOW);
  edit_.setSel(0, -1);
  SetFocus(edit_.handle());
}

void QvCGridDateTime::RefreshEdit() {
  if (!edit_.handle()) return;
  refreshing = true;
  // A null value gives an empty edit, not the blank the picker displays for it.
  std::u16string text = nullValue ? std::u16string() : textOf(handle());
  SetWindowTextW(edit_.handle(), wide(text).c_str());
  edit_.setSel(0, -1);
  refreshing = false;
}

TsDateValue QvCGridDateTime::parse(std::u16string_view text) const {
  TsDateValue v;
  if (date_) {
    // The system's date conversion in the user's locale first, then the
    // client's date entry in the field order of the format.
    v = QvSystemDateParse(text);
    if (v.status != TsDateStatus::valid) v = parseDateEntry(text, dateOrderFromFormat(format).c_str());
  } else {
    v = tsDateNames().parseTimeText(text, tsDateNow());
    if (v.status != TsDateStatus::valid) v = QvSystemDateParse(text);
  }
  if (v.status != TsDateStatus::valid) {
    v.status = TsDateStatus::invalid;
    return v;
  }
  // The picker's current parts are merged in only after a successful parse; every other status has
  // been returned as invalid.
  v.time = qvGridDateMerge(v.time, currentParts(), date_);
  return v;
}

void QvCGridDateTime::EndEdit(bool allowRelative) {
  if (!editShown) return;
  // Text the user did not touch is not parsed, so opening and closing the edit leaves the value as
  // it was.
  if (textChanged) {
    std::u16string text = textOf(edit_.handle());
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    text.erase(0, start);
    if (text.empty()) {
      nullValue = true;
      invalid = false;
    } else if ((text[0] == u'+' || text[0] == u'-') && qvServerDate() && allowRelative) {
      relativeText = text;
      relative = true;
      nullValue = false;
      invalid = false;
    } else {
      TsDateValue v = parse(text);
      const TsDateTime& t = v.time;
      // A parsed value must also form a valid DateTime and be accepted by the picker. If either
      // fails, nullValue and the picker's time remain untouched.
      fw::DateTime d(t.year, t.month, t.day, t.hour, t.minute, t.second);
      if (v.status == TsDateStatus::valid && d.status() == fw::DateTime::valid &&
          QvDateTimeCtrlSetTime(handle(), d)) {
        nullValue = false;
        invalid = false;
        relative = false;
      } else {
        // The picker keeps its old value; the next value read is "il:legal".
        invalid = true;
      }
    }
    textChanged = false;
    applyFormat();
  }
  ShowWindow(edit_.handle(), SW_HIDE);
  // Cleared after hiding: should hiding give the focus back to the picker, its WM_SETFOCUS still
  // sees the edit as shown and does not reopen it.
  editShown = false;
}

LRESULT QvCGridDateTime::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  HWND self = handle();
  switch (m.msg) {
    case WM_CHAR:
    case WM_KEYUP:
    case WM_SYSCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (!droppedDown && gridKey(m)) return 0;
      // The grid may have destroyed the picker even though it reports the key as not taken.
      if (!IsWindow(self)) return 0;
      return fw::DatePicker::windowProc(m);
    case WM_KEYDOWN:
      if (pickerKeyDown(m)) return 0;
      return fw::DatePicker::windowProc(m);
    case WM_SETFOCUS: {
      LRESULT r = fw::DatePicker::windowProc(m);
      // A focus that comes with the open calendar, a button click or the spin arrows does not
      // start typed entry.
      if (!droppedDown && !editShown && !fromButton) ShowEdit();
      return r;
    }
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(m.wParam);
      // When the focus only moves into the picker's own edit, typed entry must go on.
      if (to != edit_.handle()) {
        EndEdit(true);
        fromButton = false;
      }
      LRESULT r = fw::DatePicker::windowProc(m);
      // The focus leaving the grid's own windows leaves the grid.
      if (IsWindow(self) && to != edit_.handle() && to != grid_->handle() &&
          !IsChild(grid_->handle(), to))
        grid_->ControlFocusLeft();
      return r;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(m.lParam);
      if (hdr && hdr->code == UDN_DELTAPOS && !date_) {
        fromButton = true;
        // An empty cell shows the picker's value from now on (as after
        // the cell button).
        if (nullValue) {
          nullValue = false;
          applyFormat();
        }
        if (editShown) {
          // Typed text is committed before the default handling of the spin step, so the step
          // starts from the typed time.
          EndEdit(false);
          sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        }
      }
      return fw::DatePicker::windowProc(m);
    }
    default:
      return fw::DatePicker::windowProc(m);
  }
}

bool QvCGridDateTime::onChildNotify(fw::Message& m) {
  if (m.msg != WM_NOTIFY) return fw::DatePicker::onChildNotify(m);
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.lParam);
  switch (hdr->code) {
    case DTN_DATETIMECHANGE:
      // Changes made by load are left to the base class and do not mark the cell as modified.
      if (loading) break;
      invalid = false;
      modified();
      m.result = 0;
      return true;
    case DTN_DROPDOWN:
      if (!date_) break;
      if (HWND cal = monthCalendar()) {
        SYSTEMTIME st{};
        // The calendar marks the day the control was constructed; the current local time serves
        // only if that date cannot be converted.
        if (!today.toSystemTime(&st)) GetLocalTime(&st);
        SendMessageW(cal, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&st));
        SetWindowLongW(cal, GWL_STYLE, GetWindowLongW(cal, GWL_STYLE) | MCS_WEEKNUMBERS);
        RECT r{};
        // The week numbers need extra width, so the calendar is resized to the minimum it asks
        // for.
        if (SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r)))
          SetWindowPos(cal, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageW(cal, WM_LBUTTONUP, 0, 0);
      }
      // Set before EndEdit, because hiding the edit can return the focus to the picker, which
      // would otherwise start typed entry again under the open calendar.
      droppedDown = true;
      EndEdit(false);
      m.result = 0;
      return true;
    case DTN_CLOSEUP:
      if (!date_) break;
      // Closing the calendar makes the value non-null and reports a change even if no other day
      // was picked. The format is applied before ShowEdit, which copies the displayed text.
      nullValue = false;
      applyFormat();
      modified();
      droppedDown = false;
      ShowEdit();
      m.result = 0;
      return true;
    default:
      break;
  }
  return fw::DatePicker::onChildNotify(m);
}
