// The control wrappers' operations that take more than one message.
#include "fw_controls.h"

#include <algorithm>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
// Lets RichEdit::create build with SDK headers that lack the flag.
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace fw {

// Classes are added to those already registered, so calling this before each creation does no
// harm.
void Control::needCommonControls(DWORD icc) {
  INITCOMMONCONTROLSEX init{sizeof init, icc};
  InitCommonControlsEx(&init);
}

// A null PARENT passes a null parent handle on to createEx.
bool Control::createControl(const wchar_t* className, const wchar_t* text, DWORD style,
                            const RECT& r, Window* parent, UINT id, DWORD exStyle) {
  return createEx(exStyle, className, text, style, r, parent ? parent->handle() : nullptr, id);
}

// Asks for the length, then the text. An index out of range gives CB_ERR (-1) and ends, like an
// empty item, in an empty string.
String ComboBox::itemText(int i) const {
  LRESULT n = sendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
  if (n <= 0) return {};
  // One more character for the terminator the control writes: for "abc" the length is 3, the
  // buffer 4, and the resize to the copied count brings it back to 3.
  String s(static_cast<std::size_t>(n) + 1, L'\0');
  n = sendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return s;
}

HWND ComboBox::editHandle() const {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  // The call fails unless cbSize is set. Where the item window is the combo box itself, there is
  // no separate edit field to return.
  if (!GetComboBoxInfo(handle(), &info)) return nullptr;
  return info.hwndItem != info.hwndCombo ? info.hwndItem : nullptr;
}

// Works as ComboBox::itemText does; LB_ERR is also -1, so a bad index and an empty item both give
// an empty string.
String ListBox::itemText(int i) const {
  LRESULT n = sendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (n <= 0) return {};
  String s(static_cast<std::size_t>(n) + 1, L'\0');
  n = sendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return s;
}

// The answer packs two values: 0x00010004 means that item 4 is nearest and that the point lies
// outside the client area. P is in client coordinates.
int ListBox::itemFromPoint(POINT p, bool* outside) const {
  DWORD r = static_cast<DWORD>(sendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y)));
  if (outside) *outside = HIWORD(r) != 0;
  return LOWORD(r);
}

bool RichEdit::create(DWORD style, const RECT& r, Window* parent, UINT id) {
  // Loaded at the first call and kept, because the library registers the window class used below.
  // A failed load is kept too: each later create then returns false.
  static HMODULE lib = LoadLibraryExW(L"riched20.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!lib) return false;
  return createControl(L"RichEdit20W", L"", style, r, parent, id);
}

String RichEdit::textRange(LONG first, LONG last) const {
  // The range is cut to the text, so a wild range costs no wild buffer.
  GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, 1200};
  LRESULT length = sendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0);
  if (length < 0) length = 0;
  // With a text of 10 characters, -5 to 50 becomes 0 to 10 and needs a buffer of 11. A LAST of -1
  // does not mean the end, as it does in setSel; it gives an empty string.
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, static_cast<LONG>(length));
  if (last <= first) return {};
  String s(static_cast<std::size_t>(last - first) + 1, L'\0');
  TEXTRANGEW tr{{first, last}, s.data()};
  LRESULT n = sendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
  s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return s;
}

IRichEditOle* RichEdit::oleInterface() const {
  // Stays null if the control does not fill it in.
  IRichEditOle* ole = nullptr;
  sendMessage(EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole));
  return ole;
}

bool DatePicker::create(DWORD style, const RECT& r, Window* parent, UINT id) {
  // The class has to be registered before the window is made, or creation fails; the other common
  // controls here follow the same order.
  needCommonControls(ICC_DATE_CLASSES);
  return createControl(DATETIMEPICK_CLASSW, L"", style, r, parent, id);
}

bool MonthCalendar::create(DWORD style, const RECT& r, Window* parent, UINT id) {
  needCommonControls(ICC_DATE_CLASSES);
  return createControl(MONTHCAL_CLASSW, L"", style, r, parent, id);
}

bool MonthCalendar::sizeMinReq(bool repaint) const {
  RECT r{};
  if (!minReqRect(&r)) return false;
  // SWP_NOMOVE makes the zero position below ignored, so the calendar keeps its place and its
  // order among its siblings.
  UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
  return SetWindowPos(handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags) != 0;
}

bool Slider::create(DWORD style, const RECT& r, Window* parent, UINT id) {
  needCommonControls(ICC_BAR_CLASSES);
  return createControl(TRACKBAR_CLASSW, L"", style, r, parent, id);
}

bool TabControl::create(DWORD style, const RECT& r, Window* parent, UINT id) {
  needCommonControls(ICC_TAB_CLASSES);
  return createControl(WC_TABCONTROLW, L"", style, r, parent, id);
}

// The mask names the fields that count. The control copies the text, so the const_cast leads to no
// write and TEXT need not outlive the call. The result is the new index, or -1.
int TabControl::insertItem(int i, const wchar_t* text, LPARAM param) const {
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<wchar_t*>(text);
  item.lParam = param;
  return static_cast<int>(
      sendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
}

bool TabControl::setItemText(int i, const wchar_t* text) const {
  TCITEMW item{};
  // PARAM is left out of the mask, so the value stored with the tab stays.
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text);
  return sendMessage(TCM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) != 0;
}

// 0 also stands for failure, so a stored 0 cannot be told from a bad index.
LPARAM TabControl::itemParam(int i) const {
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (!sendMessage(TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

bool TreeControl::create(DWORD style, const RECT& r, Window* parent, UINT id) {
  needCommonControls(ICC_TREEVIEW_CLASSES);
  return createControl(WC_TREEVIEWW, L"", style, r, parent, id, WS_EX_CLIENTEDGE);
}

// Fills the structure and leaves the message to the overload that takes it.
HTREEITEM TreeControl::insertItem(const wchar_t* text, HTREEITEM parent, HTREEITEM after,
                                  LPARAM param) const {
  TVINSERTSTRUCTW is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = const_cast<wchar_t*>(text);
  is.item.lParam = param;
  return insertItem(is);
}

String TreeControl::itemText(HTREEITEM i) const {
  // Holds 1023 characters and the terminator; longer text is cut.
  wchar_t buf[1024] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = i;
  item.pszText = buf;
  item.cchTextMax = static_cast<int>(std::size(buf));
  if (!sendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return {};
  // The tree may point pszText at text of its own instead of filling buf, so the pointer is read
  // back. The text is copied before buf goes out of scope.
  return item.pszText ? String(item.pszText) : String();
}

// Returns 0 on failure as well, as TabControl::itemParam does.
LPARAM TreeControl::itemData(HTREEITEM i) const {
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = i;
  if (!sendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

bool TreeControl::setItemData(HTREEITEM i, LPARAM d) const {
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = i;
  item.lParam = d;
  return sendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

// P is in client coordinates. FLAGS receives the TVHT_* bits, which tell the part of the item that
// was hit, or where the point lies when the result is null.
HTREEITEM TreeControl::hitTest(POINT p, UINT* flags) const {
  TVHITTESTINFO h{};
  h.pt = p;
  auto item =
      reinterpret_cast<HTREEITEM>(sendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&h)));
  if (flags) *flags = h.flags;
  return item;
}

}  // namespace fw
