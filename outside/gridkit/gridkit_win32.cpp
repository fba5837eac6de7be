// The grid kit's window: painting, scrolling, the mouse, keys and tooltips
// over a GkGridCore.
#include "gridkit_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace {
// The cast relies on wchar_t being a 16-bit unit, as it is on Windows. The pointer belongs to the
// string, so it is good only while that string lives unchanged.
const wchar_t* wide(const std::u16string& t) { return reinterpret_cast<const wchar_t*>(t.c_str()); }

// The boundary lines: a line's edge in the body, the header's raised edge.
constexpr int kGridLineColor = COLOR_BTNFACE;

RECT rectOf(const GkRect& r) { return {r.left, r.top, r.right, r.bottom}; }
GkRect gkRectOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// An opaque ExtTextOutW with no text fills the rectangle with the background colour, so no brush
// has to be made. The DC keeps c as its background colour afterwards, and a caller that needs
// another one must set it again.
void fill(HDC dc, const RECT& r, COLORREF c) {
  SetBkColor(dc, c);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Sets a scroll bar only when its range, page or position changes: each
// setting redraws the bar at once, and a scroll asks for the same state
// more than once (the view's redraw and the scroll's end), so setting it
// every time costs more than painting the page.
void setBar(HWND window, int bar, const SCROLLINFO& want) {
  SCROLLINFO now{};
  now.cbSize = sizeof now;
  now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // A failed query counts as a change, so the bar is then set.
  if (GetScrollInfo(window, bar, &now) && now.nMin == want.nMin && now.nMax == want.nMax &&
      now.nPage == want.nPage && now.nPos == want.nPos)
    return;
  SetScrollInfo(window, bar, &want, TRUE);
}
}  // namespace

GkGridWnd::GkGridWnd(GkGridCore& core) : core_(core) { core_.setRedrawSink(this); }

// The sink is detached first, so the core cannot call redraw on a half-destroyed object. The
// tooltip is owned by the grid's window and may have gone with it, hence the IsWindow test. Only
// the cached fonts are deleted; the font handed to setGridFont stays its giver's to delete.
GkGridWnd::~GkGridWnd() {
  core_.setRedrawSink(nullptr);
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

// Returns false only when the window itself cannot be made; a grid without a tooltip still works,
// and tooltip_ is tested before each use. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at
// all.
bool GkGridWnd::createGrid(DWORD style, const RECT& rect, HWND parent, UINT id) {
  const wchar_t* cls = registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  // Both flags are noted before the window exists, because creation itself sends WM_SIZE and
  // updateScrollBars depends on them.
  vscroll_ = (style & WS_VSCROLL) != 0;
  hscroll_ = (style & WS_HSCROLL) != 0;
  if (!createEx(0, cls, L"", WS_CHILD | style, rect, parent, id)) return false;
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (tooltip_) {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = handle();
    // The tool is named by window and uId 1, and updateToolTip must use the same pair. Its
    // rectangle starts empty, so no tip shows until a cell is under the mouse. With
    // LPSTR_TEXTCALLBACKW the tooltip asks for its text through WM_NOTIFY, which onToolTipText
    // answers.
    ti.uId = 1;
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tooltip_, TTM_ACTIVATE, TRUE, 0);
  }
  // The core learns its client size before its initial update runs.
  onSize();
  core_.onInitialUpdate();
  return true;
}

void GkGridWnd::setDrawingOptions(unsigned options) {
  options_ = options;
  if (handle()) InvalidateRect(handle(), nullptr, FALSE);
}

void GkGridWnd::setGridFont(HFONT font) {
  font_ = font;
  if (handle()) InvalidateRect(handle(), nullptr, FALSE);
}

HFONT GkGridWnd::gridFont() const {
  return font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A system colour holds an index for GetSysColor, any other a ready COLORREF value. Without a DC
// the nearest-colour option has no effect.
COLORREF GkGridWnd::colorRef(HDC dc, const GkColor& color) const {
  COLORREF c = color.system ? GetSysColor(static_cast<int>(color.value)) : COLORREF(color.value);
  if ((options_ & kGkDrawNearestColors) && dc) c = GetNearestColor(dc, c);
  return c;
}

// Gives the font for a style, made on first use and then kept in fonts_ under its four attributes.
// The cache owns the handle, so callers must not delete it. A style that sets no font attribute,
// or a font that cannot be made, falls back to the grid's font.
HFONT GkGridWnd::fontFor(const GkStyle& style) {
  if (!style.font || (style.font->face.empty() && style.font->height == 0 &&
                      style.font->weight == 0 && !style.font->italic))
    return gridFont();
  const GkFont& f = *style.font;
  auto key = std::make_tuple(f.face, f.height, f.weight, f.italic);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  // The new font starts as a copy of the grid's font, so a height, weight or face left unset is
  // inherited from it. Italic is the exception: it is always taken from the style.
  GetObjectW(gridFont(), sizeof lf, &lf);
  // A negative lfHeight asks for the character height rather than the cell height: a height of 12
  // becomes -12.
  if (f.height > 0) lf.lfHeight = -f.height;
  if (f.weight > 0) lf.lfWeight = f.weight;
  lf.lfItalic = f.italic ? TRUE : FALSE;
  if (!f.face.empty()) {
    // The face is cut to LF_FACESIZE - 1 units, so the zeroed array keeps its terminator.
    std::u16string face = f.face.substr(0, LF_FACESIZE - 1);
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
    std::copy(face.begin(), face.end(), lf.lfFaceName);
  }
  HFONT h = CreateFontIndirectW(&lf);
  if (!h) return gridFont();
  // A grid with fonts without end keeps a bounded cache (emptied outside
  // painting only: a font selected into the DC cannot be deleted).
  if (fonts_.size() >= 64 && !selectedFont_) {
    for (auto& [k, font] : fonts_) DeleteObject(font);
    fonts_.clear();
  }
  fonts_[key] = h;
  return h;
}

// Measures a text as one line in the style's font, without drawing it, and returns its height or
// its width. Without a DC the answer is 0. The double click on a line's edge hands this to the
// core to fit a row or column.
int GkGridWnd::measure(const std::u16string& text, const GkStyle& style, bool height) {
  HDC dc = GetDC(handle());
  if (!dc) return 0;
  HGDIOBJ old = SelectObject(dc, fontFor(style));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, wide(text), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(handle(), dc);
  return height ? r.bottom - r.top : r.right - r.left;
}

// ---- painting -------------------------------------------------------------------

void GkGridWnd::drawCell(HDC dc, GkIndex row, GkIndex column, const RECT& rc) {
  GkStyle s = core_.styleForDrawing(row, column);
  bool header = row == 0 || column == 0;
  GkIndex cr = 0, cc = 0;
  bool current = core_.currentCell(&cr, &cc) && cr == row && cc == column;
  // Headers and the current cell never take the highlight; the current cell keeps its own colours
  // and is marked by a frame instead.
  bool selected = !header && !current && core_.isSelected(row, column);
  COLORREF back =
      s.interior ? colorRef(dc, *s.interior) : GetSysColor(header ? COLOR_BTNFACE : COLOR_WINDOW);
  COLORREF fore = s.textColor ? colorRef(dc, *s.textColor) : GetSysColor(COLOR_WINDOWTEXT);
  if (selected) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  GkControl* control = core_.controlFor(s);
  if (control && !selected)
    if (std::optional<GkColor> b = control->background()) back = colorRef(dc, *b);
  // One control object can serve many cells, so being active is not enough: it must also be bound
  // to this very cell, or another cell would show the text being edited.
  bool active = current && control && control->isActive() && control->row() == row &&
                control->column() == column;
  // A control with a window of its own shows its text there.
  std::u16string text = active && control->hasWindow() ? std::u16string()
                        : active                       ? control->value()
                        : control                      ? control->displayText(s)
                                                       : gkDrawingAndFormatting().formatValue(s);
  // An active right-to-left text is drawn from the right edge.
  bool rtl = active && control->rightToLeft();
  RECT tr{rc.left + 2, rc.top + 1, rc.right - 2, rc.bottom - 1};
  // The text stays left of a control's button (a check box's box is the
  // cell's whole content).
  if (control && !dynamic_cast<GkCheckBoxControl*>(control) && !(active && control->hasWindow())) {
    auto* combo = dynamic_cast<GkComboBoxControl*>(control);
    GkRect b = control->buttonRect(gkRectOf(rc));
    // Room is kept only for a button that is really drawn, by the same test as the combo box
    // drawing below. In a cell from 0 to 100 with its button at 82, the text's right end goes from
    // 98 to 82; it never passes the text's left end.
    if (b.right > b.left && (!combo || current || combo->buttonAlways))
      tr.right = std::max<LONG>(tr.left, std::min<LONG>(tr.right, b.left));
  }
  HFONT font = fontFor(s);
  // The font stays selected from cell to cell and is changed only when it differs, which
  // selectedFont_ tracks across one paint.
  if (font != selectedFont_) {
    SelectObject(dc, font);
    selectedFont_ = font;
  }
  SetTextColor(dc, fore);
  SetBkColor(dc, back);
  // One call fills the cell and draws a text that fits; a longer text is
  // cut with an ellipsis (an active edit shows its end instead).
  SIZE ext{};
  const wchar_t* t = wide(text);
  int n = static_cast<int>(text.size());
  // An empty text leaves ext at zero, and the opaque call below then just fills the cell.
  if (n) GetTextExtentPoint32W(dc, t, n, &ext);
  int room = tr.right - tr.left;
  if (ext.cx <= room || active) {
    int x = tr.left;
    int h = rtl ? kGkAlignFar : s.hAlign.value_or(kGkAlignNear);
    // An active text too long for its room is shifted so that its end shows, with two pixels to
    // spare for the caret. With room from 2 to 98 and a text 150 wide, x is 98 - 150 - 2 = -54.
    // Right to left, the end of the text is on the left, so that side is shown.
    if (active && ext.cx > room)
      x = rtl ? tr.left + 2 : tr.right - ext.cx - 2;
    else if (h == kGkAlignCentre)
      x = tr.left + (room - ext.cx) / 2;
    else if (h == kGkAlignFar)
      x = tr.right - ext.cx;
    int y = tr.top;
    switch (s.vAlign.value_or(kGkAlignCentre)) {
      case kGkAlignNear:
        break;
      case kGkAlignFar:
        y = tr.bottom - ext.cy;
        break;
      default:
        y = tr.top + (tr.bottom - tr.top - ext.cy) / 2;
        break;
    }
    // The opaque rectangle is the whole cell and not just the text's room, so the margins are
    // filled too. Clipping to it keeps a shifted text out of the neighbouring cells.
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED | (rtl ? ETO_RTLREADING : 0), &rc, t,
                static_cast<UINT>(n), nullptr);
    if (active && !control->hasWindow()) {
      // The edit's caret behind its text (at its left end right to left).
      int cx = rtl ? std::max<int>(x - 2, tr.left) : std::min<int>(x + ext.cx + 1, tr.right - 1);
      RECT caret{cx, tr.top + 1, cx + 1, tr.bottom - 1};
      fill(dc, caret, fore);
      // fill left the caret's colour as the DC's background colour.
      SetBkColor(dc, back);
    }
  } else {
    // DrawTextW paints no more than the text's own background, so the cell is filled first and the
    // text drawn transparently over it. The opaque mode is put back for the cells that follow.
    fill(dc, rc, back);
    UINT format = DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS;
    switch (s.hAlign.value_or(kGkAlignNear)) {
      case kGkAlignCentre:
        format |= DT_CENTER;
        break;
      case kGkAlignFar:
        format |= DT_RIGHT;
        break;
      default:
        format |= DT_LEFT;
        break;
    }
    switch (s.vAlign.value_or(kGkAlignCentre)) {
      case kGkAlignNear:
        format |= DT_TOP;
        break;
      case kGkAlignFar:
        format |= DT_BOTTOM;
        break;
      default:
        format |= DT_VCENTER;
        break;
    }
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, t, n, &tr, format);
    SetBkMode(dc, OPAQUE);
  }

  if (header) {
    RECT edge = rc;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  } else {
    // Each body cell draws only its right and bottom line, inside its own rectangle, so two
    // neighbours share one line instead of showing two.
    RECT right{rc.right - 1, rc.top, rc.right, rc.bottom};
    RECT bottom{rc.left, rc.bottom - 1, rc.right, rc.bottom};
    fill(dc, right, GetSysColor(kGridLineColor));
    fill(dc, bottom, GetSysColor(kGridLineColor));
  }
  if (control) {
    GkRect cell = gkRectOf(rc);
    bool inactive = !s.enabled.value_or(true) || s.readOnly.value_or(false);
    if (auto* box = dynamic_cast<GkCheckBoxControl*>(control)) {
      RECT b = rectOf(box->buttonRect(cell));
      unsigned st = box->state(s);
      // A box with either bitmap set uses bitmaps for both states; the system's check box is drawn
      // only when neither is set.
      if (box->checkedBitmap || box->uncheckedBitmap) {
        drawBoxBitmap(dc, *box, b, st);
      } else {
        UINT f = DFCS_BUTTONCHECK | ((st & kGkCheckChecked) ? DFCS_CHECKED : 0) |
                 ((st & kGkCheckInactive) ? DFCS_INACTIVE : 0) | (box->threeD ? 0 : DFCS_FLAT);
        DrawFrameControl(dc, &b, DFC_BUTTON, f);
      }
    } else if (auto* combo = dynamic_cast<GkComboBoxControl*>(control)) {
      if (current || combo->buttonAlways) {
        RECT b = rectOf(combo->buttonRect(cell));
        bool pressed = current && combo->button.pressed;
        DrawFrameControl(
            dc, &b, DFC_SCROLL,
            DFCS_SCROLLCOMBOBOX | (pressed ? DFCS_PUSHED : 0) | (inactive ? DFCS_INACTIVE : 0));
      }
    } else if (dynamic_cast<GkHeaderControl*>(control) && !header) {
      // A header control used in a body cell gets the raised edge here; real header cells already
      // have theirs.
      RECT edge = rc;
      DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    }
    control->draw(dc, cell, s);
    // The last argument is true while the mouse button is held after a press on this cell's
    // button.
    drawControl(dc, control, rc, s,
                drag_ == Drag::kButton && dragLine_ == row && dragColumn_ == column);
  }
  if (current) {
    // The frame is two nested one-pixel rectangles, two pixels in all. It comes last so that
    // neither the control nor the grid lines cover it.
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    RECT f = rc;
    FrameRect(dc, &f, frame);
    InflateRect(&f, -1, -1);
    FrameRect(dc, &f, frame);
    DeleteObject(frame);
  }
}

// Draws one image out of a check box's bitmap strip. The bitmap is loaded and freed on each call,
// so changing its colour table affects nothing else.
void GkGridWnd::drawBoxBitmap(HDC dc, const GkCheckBoxControl& box, const RECT& b,
                              unsigned state) {
  std::uint32_t id = (state & kGkCheckChecked) ? box.checkedBitmap : box.uncheckedBitmap;
  // The program's own bitmap resource, a strip of images; its colours go
  // through the control's mapping.
  auto* bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                                 IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // With no such resource the box is left undrawn.
  if (!bitmap) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  RGBQUAD table[256];
  // Only bitmaps of up to 256 colours have a colour table. For others n is 0 and the image is
  // drawn with its own colours.
  UINT n = GetDIBColorTable(mem, 0, 256, table);
  for (UINT i = 0; i < n; ++i) {
    // The table entry is packed the way a COLORREF is, with red in the low byte: red 255, green
    // 128, blue 0 gives 0x0080FF. RGBQUAD lists blue first, which is why the way back below starts
    // with GetBValue.
    std::uint32_t rgb = std::uint32_t(table[i].rgbRed) | std::uint32_t(table[i].rgbGreen) << 8 |
                        std::uint32_t(table[i].rgbBlue) << 16;
    COLORREF c = colorRef(dc, box.bitmapColor(rgb));
    table[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  if (n) SetDIBColorTable(mem, 0, n, table);
  // The strip's order is unchecked, checked, inactive unchecked, inactive checked. With images 13
  // wide in a strip of 26, image 2 would need 39 pixels, so image 0 is shown.
  int image = ((state & kGkCheckChecked) ? 1 : 0) + ((state & kGkCheckInactive) ? 2 : 0);
  int size = box.imageSize;
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  // A strip with fewer images shows its first.
  if ((image + 1) * size > info.bmWidth) image = 0;
  BitBlt(dc, b.left, b.top, std::min<int>(size, b.right - b.left),
         std::min<int>(size, b.bottom - b.top), mem, image * size, 0, SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bitmap);
}

// ---- the open list of a drop-down cell ---------------------------------------------

namespace {
const wchar_t kDropListOwner[] = L"GkDropListOwner";
// The message number is registered once and is the same for each grid in the process. Registration
// can fail with 0, which kitMessage guards against.
UINT dropListCloseMessage() {
  static const UINT message = RegisterWindowMessageW(L"GkDropListClose");
  return message;
}
}  // namespace

// Stands in front of the list box's own procedure while a drop-down is open. The window property
// leads from the list back to its grid, and dropListDefault_ holds the procedure that was
// replaced. Without either, messages go to DefWindowProcW.
LRESULT CALLBACK GkGridWnd::dropListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* grid = static_cast<GkGridWnd*>(GetPropW(list, kDropListOwner));
  WNDPROC base = grid ? grid->dropListDefault_ : nullptr;
  if (!base) return DefWindowProcW(list, msg, wParam, lParam);
  switch (msg) {
    case WM_MOUSEACTIVATE:
      // The list never takes the activation (nor the focus) from the grid.
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click on an entry chooses it. The list box's own handling would
      // take the focus (and so close the list), so the entry is selected
      // here.
      LRESULT at = CallWindowProcW(base, list, LB_ITEMFROMPOINT, 0, lParam);
      // LB_ITEMFROMPOINT gives the entry in the low word and a nonzero high word for a point
      // outside the client area.
      if (HIWORD(at) == 0) {
        CallWindowProcW(base, list, LB_SETCURSEL, LOWORD(at), 0);
        // The close is posted, not called, so the list is destroyed only after this procedure has
        // returned. The wParam of 1 makes kitMessage pass choose as true.
        PostMessageW(grid->handle(), dropListCloseMessage(), 1, 0);
      }
      return 0;
    }
    // The list box never saw the press, so it must not see the release either.
    case WM_LBUTTONUP:
      return 0;
    // This is the last message a window gets: the property and the procedure are taken off, and
    // the original one finishes the job.
    case WM_NCDESTROY: {
      RemovePropW(list, kDropListOwner);
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
      return CallWindowProcW(base, list, msg, wParam, lParam);
    }
    default:
      return CallWindowProcW(base, list, msg, wParam, lParam);
  }
}

// Opens the list for a combo box cell and returns true only if it is still open at the end. It
// refuses when a list is already open, when the cell is read-only or disabled, or when its control
// is no combo box.
bool GkGridWnd::openDropList(GkIndex row, GkIndex column) {
  if (dropList_ || !handle()) return false;
  GkStyle s = core_.composeStyle(row, column);
  auto* combo = dynamic_cast<GkComboBoxControl*>(core_.controlFor(s));
  if (!combo || s.readOnly.value_or(false) || !s.enabled.value_or(true)) return false;
  if (combo->row() != row || combo->column() != column) combo->bind(row, column);
  std::vector<std::u16string> entries = GkComboBoxControl::entries(s);
  GkRect cell = core_.cellRect(row, column);
  RECT rc = rectOf(cell);
  // The list is a popup and is placed in screen coordinates, while the core gives the cell in
  // client ones.
  MapWindowPoints(handle(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
  // The height of 40 is provisional; the real one needs the item height, which is known only once
  // the font is set.
  HWND list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"LISTBOX", nullptr,
                              WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                  LBS_NOINTEGRALHEIGHT,
                              rc.left, rc.bottom, std::max<int>(rc.right - rc.left, 40), 40,
                              handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!list) return false;
  dropListMade(list);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(s)), FALSE);
  for (const std::u16string& e : entries)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(e)));
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(combo->indexOf(s, combo->value())), 0);
  // Up to eight entries show; below the cell, or above it when the screen
  // ends first.
  int item = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  // An empty list still gets the height of one entry. With entries 16 high and a border of 1,
  // three entries give 3 * 16 + 2 = 50 and twenty give 8 * 16 + 2 = 130.
  int shown = std::clamp<int>(static_cast<int>(entries.size()), 1, 8);
  int height = shown * std::max(item, 1) + 2 * GetSystemMetrics(SM_CYBORDER);
  int top = rc.bottom;
  // The list goes above only if it fits there. For a cell from 1030 to 1050 on a screen 1080 high,
  // a list of 130 would end at 1180, so its top becomes 1030 - 130 = 900.
  if (top + height > GetSystemMetrics(SM_CYSCREEN) && rc.top - height >= 0) top = rc.top - height;
  SetWindowPos(list, HWND_TOPMOST, rc.left, top, std::max<int>(rc.right - rc.left, 40), height,
               SWP_NOACTIVATE);
  // The property is set before the procedure is replaced, since dropListProc finds its grid
  // through it.
  SetPropW(list, kDropListOwner, this);
  dropListDefault_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GkGridWnd::dropListProc)));
  dropList_ = list;
  dropRow_ = row;
  dropColumn_ = column;
  // The list's state is complete before the control hears of it. Should the call lead to the list
  // being closed, dropList_ no longer equals list, and the destroyed window is not shown.
  combo->dropDown();
  if (dropList_ == list) ShowWindow(list, SW_SHOWNOACTIVATE);
  return dropList_ == list;
}

// Closes the open list and tells the control which entry was chosen, or -1 for none. Without an
// open list it does nothing, so callers need not check first.
void GkGridWnd::closeDropList(bool choose) {
  HWND list = dropList_;
  if (!list) return;
  // The selection has to be read while the list still exists.
  int index = choose ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
  // dropList_ is cleared before the window is destroyed, so a nested call during the destruction
  // returns at once.
  dropList_ = nullptr;
  DestroyWindow(list);
  GkIndex row = dropRow_, column = dropColumn_;
  dropRow_ = dropColumn_ = -1;
  // The control is looked up afresh and bound again if needed, since it may have served another
  // cell in the meantime.
  auto* combo = dynamic_cast<GkComboBoxControl*>(core_.controlFor(core_.composeStyle(row, column)));
  if (!combo) return;
  if (combo->row() != row || combo->column() != column) combo->bind(row, column);
  combo->closeUp(index < 0 ? -1 : index);
  GkRange cell = GkRange::cells(row, column, row, column);
  redraw(&cell);
}

// Returns true when the open list has used up the key, so kitMessage does not pass it to the core.
// The focus stays in the grid, so the keys that move the selection are forwarded to the list by
// hand.
bool GkGridWnd::dropListKey(UINT msg, WPARAM key) {
  if (!dropList_) return false;
  if (msg == WM_KEYDOWN) {
    switch (key) {
      case VK_RETURN:
        closeDropList(true);
        return true;
      case VK_ESCAPE:
        closeDropList(false);
        return true;
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_HOME:
      case VK_END:
        SendMessageW(dropList_, WM_KEYDOWN, key, 0);
        return true;
      default:
        break;
    }
  }
  // Every other key is held back while the list is open.
  return true;
}

// Paints the whole client area: first the room beyond the cells, then each shown cell or block
// once.
void GkGridWnd::paint(HDC dc) {
  HGDIOBJ oldFont = SelectObject(dc, gridFont());
  selectedFont_ = gridFont();
  RECT client{};
  GetClientRect(handle(), &client);
  std::vector<GkIndex> rows = core_.visibleRows(), cols = core_.visibleCols();
  // The arrays hold edges, one more than there are lines: rows of 20, 18 and 18 give 0, 20, 38,
  // 56. Row i lies between ys[i] and ys[i + 1], and back() is the end of the last one.
  std::vector<int> ys(rows.size() + 1, 0), xs(cols.size() + 1, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) ys[i + 1] = ys[i] + core_.rowHeight(rows[i]);
  for (std::size_t j = 0; j < cols.size(); ++j) xs[j + 1] = xs[j] + core_.colWidth(cols[j]);
  // The room beyond the last row and column.
  COLORREF empty = GetSysColor(COLOR_APPWORKSPACE);
  // The right strip takes the full height and the bottom strip only the width of the cells, so the
  // two do not overlap.
  if (xs.back() < client.right) fill(dc, {xs.back(), 0, client.right, client.bottom}, empty);
  if (ys.back() < client.bottom) fill(dc, {0, ys.back(), xs.back(), client.bottom}, empty);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < cols.size(); ++j) {
      GkIndex r = rows[i], c = cols[j];
      RECT rc{xs[j], ys[i], xs[j + 1], ys[i + 1]};
      const GkRange* block = core_.coveredRange(r, c);
      if (block) {
        // A covered block is drawn once, from its first shown cell, over
        // the whole of its shown part, with its top-left cell's style.
        if (i > 0 && rows[i - 1] >= block->top && rows[i - 1] <= block->bottom) continue;
        if (j > 0 && cols[j - 1] >= block->left && cols[j - 1] <= block->right) continue;
        // Suppose a block covers rows 3 to 5 and the shown rows are 0, 4, 5, 6. It is met at i =
        // 1, i2 grows to 2, and the rectangle runs from ys[1] to ys[3]. The style still comes from
        // row 3, though that row is scrolled away.
        std::size_t i2 = i, j2 = j;
        while (i2 + 1 < rows.size() && rows[i2 + 1] <= block->bottom) ++i2;
        while (j2 + 1 < cols.size() && cols[j2 + 1] <= block->right) ++j2;
        rc = {xs[j], ys[i], xs[j2 + 1], ys[i2 + 1]};
        r = block->top;
        c = block->left;
      }
      drawCell(dc, r, c, rc);
    }
  }
  SelectObject(dc, oldFont);
  // Clearing this lets fontFor empty its cache again.
  selectedFont_ = nullptr;
}

// The core calls this as its redraw sink when cells change. It only marks areas for the next
// WM_PAINT and draws nothing itself. No range means everything, scroll bars included.
void GkGridWnd::redraw(const GkRange* range) {
  if (!handle()) return;
  if (!range) {
    updateScrollBars();
    InvalidateRect(handle(), nullptr, FALSE);
    return;
  }
  // A range of cells: its shown part. Whole rows, columns and the table
  // are drawn whole (their headers change look with them).
  if (range->kind != kGkCells) {
    InvalidateRect(handle(), nullptr, FALSE);
    return;
  }
  std::vector<GkIndex> rows = core_.visibleRows(), cols = core_.visibleCols();
  // The positions are summed the same way as in paint and must stay in step with it. A top or left
  // of -1 means that no line of the range is shown, and then nothing is marked.
  int y = 0, top = -1, bottom = -1;
  for (GkIndex r : rows) {
    int h = core_.rowHeight(r);
    if (r >= range->top && r <= range->bottom) {
      if (top < 0) top = y;
      bottom = y + h;
    }
    y += h;
  }
  int x = 0, left = -1, right = -1;
  for (GkIndex c : cols) {
    int w = core_.colWidth(c);
    if (c >= range->left && c <= range->right) {
      if (left < 0) left = x;
      right = x + w;
    }
    x += w;
  }
  if (top < 0 || left < 0) return;
  RECT r{left, top, right, bottom};
  InvalidateRect(handle(), &r, FALSE);
}

// ---- scrolling ------------------------------------------------------------------

void GkGridWnd::updateScrollBars() {
  if (!handle()) return;
  if (vscroll_) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GkIndex lowest = core_.frozenRows() + 1;
    if (core_.rowCount() >= lowest) {
      si.nMin = lowest;
      si.nMax = core_.rowCount();
      si.nPage = static_cast<UINT>(core_.pageRows());
      si.nPos = core_.topRow();
    }
    setBar(handle(), SB_VERT, si);
  }
  if (hscroll_) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GkIndex lowest = core_.frozenCols() + 1;
    if (core_.colCount() >= lowest) {
      UINT page = 0;
      for (GkIndex c : core_.visibleCols())
        if (c > core_.frozenCols()) ++page;
      si.nMin = lowest;
      si.nMax = core_.colCount();
      // A page is one column less than the scrolling columns shown, but at least 1: five shown
      // give 4, and one or none gives 1.
      si.nPage = std::max<UINT>(page > 1 ? page - 1 : page, 1);
      si.nPos = core_.leftCol();
    }
    setBar(handle(), SB_HORZ, si);
  }
}

void GkGridWnd::onSize() {
  RECT r{};
  GetClientRect(handle(), &r);
  // The core gets the new size first, since the scroll bars are computed from its answers.
  core_.setClientSize(r.right, r.bottom);
  updateScrollBars();
  InvalidateRect(handle(), nullptr, FALSE);
}

void GkGridWnd::onScroll(bool vertical, int code) {
  auto lines = [&](int by, bool page) {
    if (vertical)
      core_.scrollRows(by, page);
    else
      core_.scrollCols(by, page);
  };
  auto to = [&](GkIndex at) {
    if (vertical)
      core_.setTopRow(at);
    else
      core_.setLeftCol(at);
  };
  switch (code) {
    case SB_LINEUP:
      lines(-1, false);
      break;
    case SB_LINEDOWN:
      lines(1, false);
      break;
    case SB_PAGEUP:
      lines(-1, true);
      break;
    case SB_PAGEDOWN:
      lines(1, true);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      // The position is read from the bar because the scroll message carries only 16 bits of it,
      // too few for a row beyond 65535.
      si.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(handle(), vertical ? SB_VERT : SB_HORZ, &si)) to(si.nTrackPos);
      break;
    }
    case SB_TOP:
      to(0);
      break;
    case SB_BOTTOM:
      if (vertical)
        to(core_.lastPageTopRow());
      else
        to(core_.colCount());
      break;
    default:
      return;  // SB_ENDSCROLL
  }
  updateScrollBars();
}

// ---- the mouse ------------------------------------------------------------------

unsigned GkGridWnd::keyFlags() {
  unsigned f = 0;
  if (GetKeyState(VK_SHIFT) < 0) f |= gkkey::kModShift;
  if (GetKeyState(VK_CONTROL) < 0) f |= gkkey::kModCtrl;
  if (GetKeyState(VK_MENU) < 0) f |= gkkey::kModAlt;
  return f;
}

// Returns the sizing cursor over a line's edge that may be dragged, or null to leave the cursor to
// the default handling. The conditions match onEdge in onButtonDown, so the cursor shows just
// where a press starts a resize.
HCURSOR GkGridWnd::kitCursor(POINT p) const {
  GkHit hit = core_.hitTest(p.x, p.y);
  const GkParameters& params = core_.parameters();
  if (hit.kind == kGkHitColumnEdge && params.trackColumns) return LoadCursorW(nullptr, IDC_SIZEWE);
  if (hit.kind == kGkHitRowEdge && params.trackRows) return LoadCursorW(nullptr, IDC_SIZENS);
  return nullptr;
}

// Sorts a press in a fixed order: an open list, double clicks, line edges, moving selected lines,
// cell buttons, and last plain clicks and selection. What it starts is kept in drag_ and finished
// by onButtonUp.
void GkGridWnd::onButtonDown(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (GetFocus() != handle()) SetFocus(handle());
  // closeDropList resets these two to -1, so the list's cell is saved first.
  GkIndex openRow = dropRow_, openColumn = dropColumn_;
  if (dropList_) {
    // A click beside the open list cancels it; on the list's own button it
    // only closes it.
    GkHit at = core_.hitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    closeDropList(false);
    if (at.kind == kGkHitCell && at.button && at.row == openRow && at.column == openColumn) return;
  }
  // Closing the list calls into the control, and the window may be gone afterwards. The clicks
  // passed to the core below are followed by the same check.
  if (!handle()) return;
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  unsigned mk = static_cast<unsigned>(wParam) & 0xFFFF;
  GkHit hit = core_.hitTest(x, y);
  const GkParameters& params = core_.parameters();
  bool onEdge = (hit.kind == kGkHitColumnEdge && params.trackColumns) ||
                (hit.kind == kGkHitRowEdge && params.trackRows);
  // A double click on a cell's button is a second press of the button.
  if (msg == WM_LBUTTONDBLCLK && !(hit.kind == kGkHitCell && hit.button)) {
    if (onEdge) {
      // The core measures through this callback: heights for a row's edge, widths for a column's.
      auto m = [this, edge = hit.kind](const std::u16string& t, const GkStyle& s) {
        return measure(t, s, edge == kGkHitRowEdge);
      };
      if (hit.kind == kGkHitColumnEdge)
        core_.fitColWidth(hit.column, m);
      else
        core_.fitRowHeight(hit.row, m);
      return;
    }
    if (hit.kind != kGkHitCell) return;
    // The control gets the double click first, and the core hears of it only if the control does
    // not use it.
    if (GkControl* c = core_.controlFor(core_.composeStyle(hit.row, hit.column)))
      if (c->onDoubleClick(x, y, mk)) return;
    core_.onDoubleClick(hit.row, hit.column, mk);
    return;
  }
  if (onEdge) {
    bool rows = hit.kind == kGkHitRowEdge;
    drag_ = rows ? Drag::kRow : Drag::kColumn;
    dragLine_ = rows ? hit.row : hit.column;
    // The start position and size are kept, and the new size is worked out only at the release.
    dragStart_ = rows ? y : x;
    dragSize_ = rows ? core_.rowHeight(hit.row) : core_.colWidth(hit.column);
    SetCapture(handle());
    return;
  }
  if (hit.kind != kGkHitCell) return;
  // A header of selected whole lines that may move: the lines are dragged.
  bool columnHeader = hit.row == 0 && hit.column > 0 && params.moveColumns;
  bool rowHeader = hit.column == 0 && hit.row > 0 && params.moveRows;
  // With Shift or Ctrl held, a click on a header goes on to change the selection instead of
  // starting a move.
  if ((columnHeader || rowHeader) && !(mk & (MK_SHIFT | MK_CONTROL))) {
    for (const GkRange& r : core_.selection()) {
      if (columnHeader && r.kind == kGkColumns && hit.column >= r.left && hit.column <= r.right) {
        drag_ = Drag::kMoveColumns;
        // While lines are moved, dragLine_ and dragColumn_ hold the first and last line of the
        // block, not a cell.
        dragLine_ = r.left;
        dragColumn_ = r.right;
      } else if (rowHeader && r.kind == kGkRows && hit.row >= r.top && hit.row <= r.bottom) {
        drag_ = Drag::kMoveRows;
        dragLine_ = r.top;
        dragColumn_ = r.bottom;
      } else {
        continue;
      }
      SetCapture(handle());
      return;
    }
  }
  if (hit.button) {
    // A click on a cell's button makes the cell current first, so that its
    // control is bound to it.
    core_.onLeftClick(hit.row, hit.column, mk | kGkClickPressed);
    if (!handle()) return;
    if (GkControl* c = core_.controlFor(core_.composeStyle(hit.row, hit.column))) {
      if (c->row() != hit.row || c->column() != hit.column) c->bind(hit.row, hit.column);
      if (dynamic_cast<GkComboBoxControl*>(c)) {
        // The drop-down button opens the list, or closes an open one.
        bool open = dropList_ && dropRow_ == hit.row && dropColumn_ == hit.column;
        closeDropList(false);
        if (!open && handle()) openDropList(hit.row, hit.column);
        return;
      }
      c->onButtonDown(x, y, mk);
      if (auto* combo = dynamic_cast<GkComboBoxControl*>(c)) combo->button.pressed = true;
    }
    GkRange cell = GkRange::cells(hit.row, hit.column, hit.row, hit.column);
    redraw(&cell);
    drag_ = Drag::kButton;
    dragLine_ = hit.row;
    dragColumn_ = hit.column;
    // The capture brings the release here even when the pointer has left the window.
    SetCapture(handle());
    return;
  }
  core_.onLeftClick(hit.row, hit.column, mk | kGkClickPressed);
  if (!handle()) return;
  GkIndex cr = 0, cc = 0;
  if ((mk & MK_SHIFT) && hit.row > 0 && hit.column > 0 && core_.currentCell(&cr, &cc) && cr > 0 &&
      cc > 0) {
    // Shift: the block from the current cell to the clicked one.
    core_.beginMouseSelection(cr, cc, (mk & MK_CONTROL) ? gkkey::kModCtrl : 0);
    core_.extendMouseSelection(hit.row, hit.column);
  } else {
    core_.beginMouseSelection(hit.row, hit.column, (mk & MK_CONTROL) ? gkkey::kModCtrl : 0);
  }
  // The core decides whether a selection has really begun; if not, no drag starts and the mouse is
  // not captured.
  if (core_.mouseSelecting()) {
    drag_ = Drag::kSelect;
    SetCapture(handle());
  }
}

void GkGridWnd::onMouseMove(WPARAM, LPARAM lParam) {
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (drag_ == Drag::kSelect) {
    // Outside the window the selection follows the nearest cell inside.
    int cx = std::clamp(x, 0, std::max(core_.clientWidth() - 1, 0));
    int cy = std::clamp(y, 0, std::max(core_.clientHeight() - 1, 0));
    GkHit hit = core_.hitTest(cx, cy);
    if (hit.kind == kGkHitCell) core_.extendMouseSelection(hit.row, hit.column);
    return;
  }
  // The other drags change nothing until the button is released.
  if (drag_ != Drag::kNone) return;
  if (tooltip_) {
    // The tooltip does not watch the window by itself, so each move is relayed to it.
    MSG msg{handle(), WM_MOUSEMOVE, 0, lParam, static_cast<DWORD>(GetMessageTime()), {x, y}};
    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    updateToolTip(core_.hitTest(x, y));
  }
}

void GkGridWnd::onButtonUp(WPARAM wParam, LPARAM lParam) {
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  Drag was = drag_;
  // drag_ is cleared before the capture is released, because ReleaseCapture sends
  // WM_CAPTURECHANGED at once and its handler would otherwise treat the drag as broken off.
  drag_ = Drag::kNone;
  if (GetCapture() == handle()) ReleaseCapture();
  switch (was) {
    case Drag::kRow:
      // A row 20 high, pressed at y 100 and released at 115, becomes 35 high. Released at 60 it
      // would be -20, which is held at 0.
      core_.trackRowHeight(dragLine_, std::clamp(dragSize_ + (y - dragStart_), 0, kGkMaxSize));
      break;
    case Drag::kColumn:
      core_.trackColWidth(dragLine_, std::clamp(dragSize_ + (x - dragStart_), 0, kGkMaxSize));
      break;
    case Drag::kSelect:
      core_.endMouseSelection();
      break;
    case Drag::kMoveRows:
    case Drag::kMoveColumns: {
      // The line under the pointer (nearest inside the window) is where
      // the moved lines go: before it going back, after it going on.
      bool rows = was == Drag::kMoveRows;
      int cx = std::clamp(x, 0, std::max(core_.clientWidth() - 1, 0));
      int cy = std::clamp(y, 0, std::max(core_.clientHeight() - 1, 0));
      // The other coordinate is set to 0, so the hit falls in the header strip whatever cell the
      // pointer is over.
      GkHit hit = core_.hitTest(rows ? 0 : cx, rows ? cy : 0);
      GkIndex at = rows ? hit.row : hit.column;
      GkIndex first = dragLine_, last = dragColumn_;
      if (at < 1 || (at >= first && at <= last)) break;
      GkIndex dest = at < first ? at : at - (last - first);
      if (rows)
        core_.moveRows(first, last, dest);
      else
        core_.moveCols(first, last, dest);
      break;
    }
    case Drag::kButton: {
      GkControl* c = core_.controlFor(core_.composeStyle(dragLine_, dragColumn_));
      // The button comes up and is redrawn wherever the mouse is released; the click counts only
      // when that is on the same cell's button.
      if (auto* combo = dynamic_cast<GkComboBoxControl*>(c)) combo->button.pressed = false;
      GkRange cell = GkRange::cells(dragLine_, dragColumn_, dragLine_, dragColumn_);
      redraw(&cell);
      GkHit hit = core_.hitTest(x, y);
      if (hit.kind != kGkHitCell || !hit.button || hit.row != dragLine_ ||
          hit.column != dragColumn_)
        break;
      if (c) {
        if (c->row() != hit.row || c->column() != hit.column) c->bind(hit.row, hit.column);
        c->onButtonUp(x, y, static_cast<unsigned>(wParam) & 0xFFFF);
      }
      core_.onCellButtonClicked(hit.row, hit.column, c);
      break;
    }
    case Drag::kNone:
      break;
  }
}

// ---- tooltips -------------------------------------------------------------------

void GkGridWnd::updateToolTip(const GkHit& hit) {
  GkIndex r = hit.kind == kGkHitCell ? hit.row : -1, c = hit.kind == kGkHitCell ? hit.column : -1;
  if (r == tipRow_ && c == tipColumn_) return;
  tipRow_ = r;
  tipColumn_ = c;
  SendMessageW(tooltip_, TTM_POP, 0, 0);
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = handle();
  ti.uId = 1;
  ti.rect = r >= 0 ? rectOf(core_.cellRect(r, c)) : RECT{0, 0, 0, 0};
  SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

bool GkGridWnd::onToolTipText(fw::Message& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.lParam);
  if (!tooltip_ || hdr->hwndFrom != tooltip_ || hdr->code != TTN_GETDISPINFOW) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(m.lParam);
  // The tooltip reads the text after this function has returned, so the string must outlive the
  // call. A cell without the attribute gives an empty text, and no tip appears.
  static thread_local std::u16string text;
  text.clear();
  if (tipRow_ >= 0 && tipColumn_ >= 0) {
    GkStyle s = core_.composeStyle(tipRow_, tipColumn_);
    if (const std::u16string* t = s.userAttribute(kGkTooltipAttribute)) text = *t;
  }
  info->lpszText = const_cast<wchar_t*>(wide(text));
  info->szText[0] = L'\0';
  info->hinst = nullptr;
  m.result = 0;
  return true;
}

// ---- messages -------------------------------------------------------------------

bool GkGridWnd::kitMessage(fw::Message& m) {
  m.result = 0;
  // The number is known only at run time, so it cannot be a case label. The message is posted and
  // may arrive after the list has closed, which closeDropList takes as nothing to do.
  if (m.msg == dropListCloseMessage() && m.msg != 0) {
    closeDropList(m.wParam != 0);
    return true;
  }
  switch (m.msg) {
    case WM_SIZE:
      closeDropList(false);
      onSize();
      return true;
    case WM_DESTROY:
      closeDropList(false);
      // The base class still has to see the destruction.
      return false;
    case WM_ERASEBKGND:
      // Reporting the background as erased keeps the system from filling it before paint covers
      // it.
      m.result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle(), &ps);
      beforePaint(dc);
      // Straight into the window: every pixel is painted once (the cells
      // opaque, the room beyond them filled), so nothing flickers.
      paint(dc);
      EndPaint(handle(), &ps);
      return true;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (m.lParam) return false;  // a scroll bar control's own
      closeDropList(false);
      onScroll(m.msg == WM_VSCROLL, LOWORD(m.wParam));
      return true;
    case WM_GETDLGCODE:
      // Inside a dialog this brings the arrows, Tab and Enter to the grid instead of the dialog's
      // own navigation.
      m.result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      if (dropListKey(m.msg, m.wParam)) return true;
      // A key the core does not use falls through to the default handling, which system keys such
      // as Alt+F4 need.
      return core_.processKeys(handle(), m.msg, static_cast<std::uint32_t>(m.wParam),
                               LOWORD(m.lParam), keyFlags());
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (m.msg == WM_KILLFOCUS) closeDropList(false);
      GkIndex r = 0, c = 0;
      if (core_.currentCell(&r, &c)) {
        GkRange cell = GkRange::cells(r, c, r, c);
        redraw(&cell);
      }
      // Losing the focus ends a drag without applying it: a resize or a move is dropped, while a
      // selection keeps what it has reached.
      if (m.msg == WM_KILLFOCUS && drag_ != Drag::kNone) {
        if (drag_ == Drag::kSelect) core_.endMouseSelection();
        drag_ = Drag::kNone;
      }
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      onButtonDown(m.msg, m.wParam, m.lParam);
      return true;
    case WM_MOUSEMOVE:
      onMouseMove(m.wParam, m.lParam);
      return true;
    case WM_LBUTTONUP:
      onButtonUp(m.wParam, m.lParam);
      return true;
    case WM_CAPTURECHANGED:
      // The capture went to another window in the middle of a drag, so no release will come here
      // and the drag is ended as on losing the focus.
      if (reinterpret_cast<HWND>(m.lParam) != handle() && drag_ != Drag::kNone) {
        if (drag_ == Drag::kSelect) core_.endMouseSelection();
        drag_ = Drag::kNone;
      }
      return true;
    case WM_SETCURSOR: {
      // Borders, scroll bars and child windows keep their own cursors.
      if (LOWORD(m.lParam) != HTCLIENT || reinterpret_cast<HWND>(m.wParam) != handle())
        return false;
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(handle(), &p);
      if (HCURSOR c = kitCursor(p)) {
        SetCursor(c);
        m.result = TRUE;
        return true;
      }
      return false;
    }
    case WM_NOTIFY:
      return onToolTipText(m);
    default:
      return false;
  }
}

LRESULT GkGridWnd::windowProc(fw::Message& m) {
  if (kitMessage(m)) return m.result;
  return fw::Window::windowProc(m);
}
