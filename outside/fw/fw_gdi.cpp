// Device contexts, menus and image lists: the parts that are not one call.
#include "fw_gdi.h"

namespace fw {

// An opaque ExtTextOutW with an empty string draws no glyphs and just fills r with the background
// colour, so no brush has to be created. The previous background colour is put back afterwards.
void Dc::fillSolid(const RECT& r, COLORREF c) const {
  COLORREF old = SetBkColor(dc_, c);
  ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc_, old);
}

Size Dc::textExtent(const String& text) const {
  SIZE s{};
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &s);
  return s;
}

Point Dc::setWindowOrg(int x, int y) const {
  POINT old{};
  SetWindowOrgEx(dc_, x, y, &old);
  return old;
}

Rect Dc::clipBox() const {
  RECT r{};
  GetClipBox(dc_, &r);
  return r;
}

Menu& Menu::operator=(Menu&& o) noexcept {
  if (this != &o) {
    // Destroys the menu held so far, if owned, and takes over o's ownership flag, so a moved
    // submenu wrapper stays non-owning.
    reset(o.menu_, o.owned_);
    // Without this, both wrappers would hold the handle and o's destructor could destroy it.
    o.menu_ = nullptr;
  }
  return *this;
}

bool Menu::load(UINT id) {
  reset(LoadMenuW(resourceHandle(), MAKEINTRESOURCEW(id)));
  return menu_ != nullptr;
}

bool Menu::createPopup() {
  reset(CreatePopupMenu());
  return menu_ != nullptr;
}

void Menu::reset(HMENU menu, bool owned) {
  // A submenu wrapper (owned false) leaves its handle to the parent menu. Passing the handle
  // already held keeps it alive and changes only the ownership flag.
  if (menu_ && owned_ && menu_ != menu) DestroyMenu(menu_);
  menu_ = menu;
  owned_ = owned;
}

HMENU Menu::detach() {
  HMENU m = menu_;
  menu_ = nullptr;
  return m;
}

String Menu::itemText(int pos, int maxChars) const {
  if (maxChars <= 0) return {};
  // The extra element is for the terminator: maxChars 10 gives a buffer of 11, of which at most 10
  // are text. The result is then cut to the count copied, which is 0 on failure.
  String s(static_cast<std::size_t>(maxChars) + 1, L'\0');
  int n = GetMenuStringW(menu_, static_cast<UINT>(pos), s.data(), maxChars + 1, MF_BYPOSITION);
  s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return s;
}

bool Menu::setItemText(UINT idOrPos, const wchar_t* text, bool byPosition) const {
  MENUITEMINFOW mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_STRING;
  mi.dwTypeData = const_cast<wchar_t*>(text);
  return SetMenuItemInfoW(menu_, idOrPos, byPosition, &mi) != 0;
}

BOOL Menu::trackPopup(UINT flags, int x, int y, HWND owner, const RECT* exclude) const {
  TPMPARAMS tp{};
  tp.cbSize = sizeof tp;
  if (exclude) tp.rcExclude = *exclude;
  return TrackPopupMenuEx(menu_, flags, x, y, owner, exclude ? &tp : nullptr);
}

bool ImageList::create(int cx, int cy, UINT flags, int initial, int grow) {
  reset(ImageList_Create(cx, cy, flags, initial, grow));
  return list_ != nullptr;
}

bool ImageList::createFromBitmap(UINT id, int cx, int grow, COLORREF mask) {
  reset(ImageList_LoadImageW(resourceHandle(), MAKEINTRESOURCEW(id), cx, grow, mask, IMAGE_BITMAP,
                             LR_CREATEDIBSECTION));
  return list_ != nullptr;
}

void ImageList::reset(HIMAGELIST list) {
  // Resetting to the list already held must not destroy it.
  if (list_ && list_ != list) ImageList_Destroy(list_);
  list_ = list;
}

HIMAGELIST ImageList::detach() {
  HIMAGELIST l = list_;
  list_ = nullptr;
  return l;
}

}  // namespace fw
