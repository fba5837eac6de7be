// fw: geometry, device contexts, GDI objects, menus and image lists.
//
// The GDI object classes own their handle (deleted with the object) unless it
// was detached; Dc wraps a device context it does not own, PaintDc, ClientDc
// and WindowDc get and release theirs, MemoryDc creates and deletes one.
#pragma once

#include "fw.h"

namespace fw {

struct Point : POINT {
  Point() : POINT{0, 0} {}
  Point(LONG px, LONG py) : POINT{px, py} {}
  Point(const POINT& p) : POINT(p) {}
};

struct Size : SIZE {
  Size() : SIZE{0, 0} {}
  Size(LONG w, LONG h) : SIZE{w, h} {}
  Size(const SIZE& s) : SIZE(s) {}
};

struct Rect : RECT {
  Rect() : RECT{0, 0, 0, 0} {}
  Rect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  Rect(const RECT& r) : RECT(r) {}
  LONG width() const { return right - left; }
  LONG height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(POINT p) const { return PtInRect(this, p) != 0; }
  Rect& offset(LONG dx, LONG dy) {
    OffsetRect(this, dx, dy);
    return *this;
  }
  Rect& inflate(LONG dx, LONG dy) {
    InflateRect(this, dx, dy);
    return *this;
  }
};

// A GDI object of type H, deleted with the wrapper unless detached.
template <typename H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H h) : h_(h) {}
  ~GdiObject() { reset(); }
  GdiObject(GdiObject&& o) noexcept : h_(o.detach()) {}
  GdiObject& operator=(GdiObject&& o) noexcept {
    if (this != &o) reset(o.detach());
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  H handle() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  H detach() {
    H h = h_;
    h_ = nullptr;
    return h;
  }

 protected:
  H h_ = nullptr;
};

class Pen : public GdiObject<HPEN> {
 public:
  using GdiObject::GdiObject;
  bool create(int style, int width, COLORREF colour) {
    reset(CreatePen(style, width, colour));
    return h_ != nullptr;
  }
};

class Brush : public GdiObject<HBRUSH> {
 public:
  using GdiObject::GdiObject;
  bool createSolid(COLORREF colour) {
    reset(CreateSolidBrush(colour));
    return h_ != nullptr;
  }
};

class Font : public GdiObject<HFONT> {
 public:
  using GdiObject::GdiObject;
  bool create(const LOGFONTW& lf) {
    reset(CreateFontIndirectW(&lf));
    return h_ != nullptr;
  }
  bool logFont(LOGFONTW* lf) const { return GetObjectW(h_, sizeof *lf, lf) != 0; }
};

class Bitmap : public GdiObject<HBITMAP> {
 public:
  using GdiObject::GdiObject;
  bool load(UINT id) {
    reset(static_cast<HBITMAP>(
        LoadImageW(resourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    return h_ != nullptr;
  }
  bool createCompatible(HDC dc, int width, int height) {
    reset(CreateCompatibleBitmap(dc, width, height));
    return h_ != nullptr;
  }
  Size size() const {
    BITMAP bm{};
    if (!h_ || !GetObjectW(h_, sizeof bm, &bm)) return {};
    return {bm.bmWidth, bm.bmHeight};
  }
};

class Palette : public GdiObject<HPALETTE> {
 public:
  using GdiObject::GdiObject;
  bool create(const LOGPALETTE& lp) {
    reset(CreatePalette(&lp));
    return h_ != nullptr;
  }
};

class Region : public GdiObject<HRGN> {
 public:
  using GdiObject::GdiObject;
  bool createRect(const RECT& r) {
    reset(CreateRectRgnIndirect(&r));
    return h_ != nullptr;
  }
};

// A device context it does not own; the derived classes own theirs.
class Dc {
 public:
  Dc() = default;
  explicit Dc(HDC dc) : dc_(dc) {}
  virtual ~Dc() = default;
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  HDC handle() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

  HGDIOBJ select(HGDIOBJ obj) const { return SelectObject(dc_, obj); }
  HPALETTE selectPalette(HPALETTE p, bool background) const {
    return SelectPalette(dc_, p, background);
  }
  UINT realizePalette() const { return RealizePalette(dc_); }
  COLORREF setTextColor(COLORREF c) const { return SetTextColor(dc_, c); }
  COLORREF setBkColor(COLORREF c) const { return SetBkColor(dc_, c); }
  int setBkMode(int mode) const { return SetBkMode(dc_, mode); }
  void fillRect(const RECT& r, HBRUSH b) const { FillRect(dc_, &r, b); }
  void fillSolid(const RECT& r, COLORREF c) const;
  bool rectangle(const RECT& r) const {
    return Rectangle(dc_, r.left, r.top, r.right, r.bottom) != 0;
  }
  int drawText(const String& text, RECT* r, UINT format) const {
    return DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), r, format);
  }
  Size textExtent(const String& text) const;
  bool bitBlt(int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) const {
    return BitBlt(dc_, x, y, w, h, src, sx, sy, rop) != 0;
  }
  int mapMode() const { return GetMapMode(dc_); }
  int setMapMode(int m) const { return SetMapMode(dc_, m); }
  Point setWindowOrg(int x, int y) const;
  Rect clipBox() const;
  bool isPrinting() const { return GetDeviceCaps(dc_, TECHNOLOGY) == DT_RASPRINTER; }
  int saveDc() const { return SaveDC(dc_); }
  bool restoreDc(int saved) const { return RestoreDC(dc_, saved) != 0; }

 protected:
  HDC dc_ = nullptr;
};

class PaintDc : public Dc {
 public:
  explicit PaintDc(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
  ~PaintDc() override { EndPaint(hwnd_, &ps_); }
  const PAINTSTRUCT& paint() const { return ps_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
};

class ClientDc : public Dc {
 public:
  explicit ClientDc(HWND hwnd) : hwnd_(hwnd) { dc_ = GetDC(hwnd); }
  ~ClientDc() override {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }

 private:
  HWND hwnd_;
};

class WindowDc : public Dc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd) { dc_ = GetWindowDC(hwnd); }
  ~WindowDc() override {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }

 private:
  HWND hwnd_;
};

// A memory context compatible with another (the screen when null).
class MemoryDc : public Dc {
 public:
  explicit MemoryDc(HDC compatibleWith = nullptr) { dc_ = CreateCompatibleDC(compatibleWith); }
  ~MemoryDc() override {
    if (dc_) DeleteDC(dc_);
  }
};

// A menu, owned unless it is a submenu handed out by another menu or detached.
class Menu {
 public:
  Menu() = default;
  explicit Menu(HMENU menu, bool owned = true) : menu_(menu), owned_(owned) {}
  ~Menu() { reset(); }
  Menu(Menu&& o) noexcept : menu_(o.menu_), owned_(o.owned_) { o.menu_ = nullptr; }
  Menu& operator=(Menu&& o) noexcept;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  HMENU handle() const { return menu_; }
  explicit operator bool() const { return menu_ != nullptr; }
  bool load(UINT id);
  bool createPopup();
  void reset(HMENU menu = nullptr, bool owned = true);
  HMENU detach();

  int itemCount() const { return GetMenuItemCount(menu_); }
  // The submenu at POS, not owned; an empty Menu when there is none.
  Menu subMenu(int pos) const { return Menu(GetSubMenu(menu_, pos), false); }
  UINT itemId(int pos) const { return GetMenuItemID(menu_, pos); }
  // MF_* state flags of the item at POS (MF_GRAYED, MF_CHECKED, MF_POPUP...),
  // or 0xFFFFFFFF when there is no such item.
  UINT itemState(int pos) const {
    return GetMenuState(menu_, static_cast<UINT>(pos), MF_BYPOSITION);
  }
  // The text of the item at POS, at most MAXCHARS characters.
  String itemText(int pos, int maxChars = 1024) const;
  bool appendItem(UINT flags, UINT_PTR id, const wchar_t* text) const {
    return AppendMenuW(menu_, flags, id, text) != 0;
  }
  bool enableItem(UINT idOrPos, UINT flags) const {
    return EnableMenuItem(menu_, idOrPos, flags) != static_cast<BOOL>(-1);
  }
  DWORD checkItem(UINT idOrPos, UINT flags) const { return CheckMenuItem(menu_, idOrPos, flags); }
  bool checkRadioItem(UINT first, UINT last, UINT item, UINT flags) const {
    return CheckMenuRadioItem(menu_, first, last, item, flags) != 0;
  }
  bool setItemText(UINT idOrPos, const wchar_t* text, bool byPosition) const;
  // Shows the menu as a popup; the result is the command with TPM_RETURNCMD,
  // else non-zero on success.
  BOOL trackPopup(UINT flags, int x, int y, HWND owner, const RECT* exclude = nullptr) const;

 private:
  HMENU menu_ = nullptr;
  bool owned_ = true;
};

// An image list, owned.
class ImageList {
 public:
  ImageList() = default;
  ~ImageList() { reset(); }
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  HIMAGELIST handle() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }
  bool create(int cx, int cy, UINT flags, int initial, int grow);
  // Images of width CX side by side in bitmap resource ID; MASK is the
  // transparent colour (CLR_NONE for none).
  bool createFromBitmap(UINT id, int cx, int grow, COLORREF mask);
  void reset(HIMAGELIST list = nullptr);
  HIMAGELIST detach();
  int count() const { return ImageList_GetImageCount(list_); }
  int add(HBITMAP image, HBITMAP mask = nullptr) const { return ImageList_Add(list_, image, mask); }
  int addMasked(HBITMAP image, COLORREF mask) const {
    return ImageList_AddMasked(list_, image, mask);
  }
  bool draw(int index, HDC dc, int x, int y, UINT style) const {
    return ImageList_Draw(list_, index, dc, x, y, style) != 0;
  }

 private:
  HIMAGELIST list_ = nullptr;
};

}  // namespace fw
