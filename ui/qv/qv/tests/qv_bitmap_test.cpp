// Resource bitmaps under Wine: both header forms with their palettes, a
// lying colour count held to 256 entries, a second load refused, and the
// drawing read back from a real device context, one to one and stretched.
// The bitmaps come from gen_test_bitmaps.py (linked as resources). And a
// 24-bit picture through the real clipboard to the quantiser, as the
// clipboard object takes it.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "al_alloc.h"
#include "qv_bitmap.h"
#include "qv_dib.h"

namespace {

constexpr COLORREF kColours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220), RGB(250, 250, 0)};
constexpr COLORREF kFill = RGB(1, 2, 3);

// A memory device context on a 32-bit picture filled with kFill.
class Canvas {
 public:
  Canvas(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(kFill);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HBITMAP bitmap_;
  HDC dc_;
  HGDIOBJ old_;
};

// The colour of pixel (X, Y), rows from the top, of each test bitmap.
COLORREF expected(UINT id, int x, int y) {
  switch (id) {
    case 141:
      return kColours[(x + 2 * y) % 3];
    case 142:
      return RGB(40 * x, 60 * y, 200);
    default:
      return kColours[(x + 2 * y) % 4];
  }
}

TEST(QvDib, BothHeaderFormsWithTheirPalettes) {
  struct Case {
    UINT id;
    int width, height, bits;
    long colours;
    int entries;  // of the palette; 0: none
  };
  const Case cases[] = {
      {140, 6, 4, 8, 256, 256},
      {141, 5, 3, 4, 16, 16},
      {142, 4, 4, 24, 1 << 24, 0},
      // The header's count of 300: the palette holds its 256 entries.
      {143, 2, 2, 8, 300, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QvCDib dib;
    EXPECT_FALSE(dib.IsLoaded());
    EXPECT_EQ(dib.BitsPerPixel(), -1);
    EXPECT_EQ(dib.NumColors(), -1);
    ASSERT_TRUE(dib.Load(c.id));
    EXPECT_TRUE(dib.IsLoaded());
    EXPECT_EQ(dib.Width(), c.width);
    EXPECT_EQ(dib.Height(), c.height);
    EXPECT_EQ(dib.BitsPerPixel(), c.bits);
    EXPECT_EQ(dib.NumColors(), c.colours);
    fw::Palette copy;
    if (c.entries == 0) {
      EXPECT_EQ(dib.GetPalette(), nullptr);
      EXPECT_FALSE(dib.CopyPalette(copy));
      continue;
    }
    ASSERT_NE(dib.GetPalette(), nullptr);
    ASSERT_TRUE(dib.CopyPalette(copy));
    for (HPALETTE p : {dib.GetPalette()->handle(), copy.handle()}) {
      EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), static_cast<UINT>(c.entries));
      PALETTEENTRY e[4];
      ASSERT_EQ(GetPaletteEntries(p, 0, 3, e), 3u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue), kColours[i]) << i;
        EXPECT_EQ(e[i].peFlags, 0);
      }
    }
    // Copying again replaces the target's palette.
    HPALETTE first = copy.handle();
    ASSERT_TRUE(dib.CopyPalette(copy));
    EXPECT_NE(copy.handle(), nullptr);
    EXPECT_EQ(GetObjectType(first), 0u) << "the old palette was not deleted";
  }
}

TEST(QvDib, ASecondLoadIsRefusedAndKeepsTheFirst) {
  QvCDib dib;
  EXPECT_FALSE(dib.Load(999));  // no such resource: stays empty
  EXPECT_FALSE(dib.IsLoaded());
  ASSERT_TRUE(dib.Load(140));
  EXPECT_FALSE(dib.Load(142));
  EXPECT_EQ(dib.Width(), 6);
  EXPECT_EQ(dib.BitsPerPixel(), 8);
  dib.Free();
  EXPECT_FALSE(dib.IsLoaded());
  EXPECT_EQ(dib.GetPalette(), nullptr);
  dib.Free();  // nothing loaded: nothing happens
  EXPECT_TRUE(dib.Load(142));
  EXPECT_EQ(dib.Width(), 4);
  Canvas canvas(4, 4);
  QvCDib empty;
  const RECT r{0, 0, 4, 4};
  EXPECT_EQ(empty.Draw(canvas.dc(), r, r), 0);
}

TEST(QvDib, DrawsOneToOneOrStretched) {
  for (UINT id : {140u, 141u, 142u}) {
    SCOPED_TRACE(id);
    QvCDib dib;
    ASSERT_TRUE(dib.Load(id));
    const int w = dib.Width(), h = dib.Height();

    // Equal sizes: a copy pixel for pixel at the destination's corner.
    Canvas one(w + 4, h + 4);
    const RECT all{0, 0, w, h};
    EXPECT_EQ(dib.Draw(one.dc(), RECT{2, 3, 2 + w, 3 + h}, all), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(one.at(2 + x, 3 + y), expected(id, x, y)) << x << "," << y;
    EXPECT_EQ(one.at(1, 3), kFill);
    EXPECT_EQ(one.at(2, 2), kFill);
    EXPECT_EQ(one.at(2 + w, 3), kFill);

    // A part of it one to one: the source's top left at the destination.
    Canvas part(w, h);
    EXPECT_NE(dib.Draw(part.dc(), RECT{0, 0, 2, 2}, RECT{1, 1, 3, 3}), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(part.at(x, y), expected(id, 1 + x, 1 + y)) << x << "," << y;

    // Twice the size: every pixel becomes a 2 x 2 block.
    Canvas big(2 * w, 2 * h);
    EXPECT_NE(dib.Draw(big.dc(), RECT{0, 0, 2 * w, 2 * h}, all), 0);
    for (int y = 0; y < 2 * h; ++y)
      for (int x = 0; x < 2 * w; ++x)
        EXPECT_EQ(big.at(x, y), expected(id, x / 2, y / 2)) << x << "," << y;

    // The top two rows stretched over the whole height.
    Canvas top(w, 4);
    EXPECT_NE(dib.Draw(top.dc(), RECT{0, 0, w, 4}, RECT{0, 0, w, 2}), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(top.at(x, y), expected(id, x, y / 2)) << x << "," << y;
  }
}

TEST(QvDib, A24BitPictureFromTheClipboardIsQuantised) {
  // 16 x 8 pixels of a gradient, bottom row first.
  const int w = 16, h = 8, row = (w * 3 + 3) / 4 * 4;
  std::vector<unsigned char> dib(40 + row * h, 0);
  BITMAPINFOHEADER header{40, w, h, 1, 24, BI_RGB, static_cast<DWORD>(row * h), 0, 0, 0, 0};
  memcpy(dib.data(), &header, sizeof header);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &dib[40 + row * y + 3 * x];
      p[0] = static_cast<unsigned char>(16 * x);  // blue
      p[1] = static_cast<unsigned char>(32 * y);  // green
      p[2] = 200;                                 // red
    }
  HWND owner = CreateWindowExW(0, L"STATIC", L"clipboard", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL put = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  memcpy(GlobalLock(put), dib.data(), dib.size());
  GlobalUnlock(put);
  EXPECT_NE(SetClipboardData(CF_DIB, put), nullptr);
  CloseClipboard();

  ASSERT_TRUE(OpenClipboard(owner));
  HANDLE got = GetClipboardData(CF_DIB);
  ASSERT_NE(got, nullptr);
  const void* block = GlobalLock(got);
  const SIZE_T length = GlobalSize(got);
  ASSERT_GE(length, dib.size());
  MalIdUsage before{}, after{};
  mal_id_usage(1, &before);
  EXPECT_EQ(DibQuantize(block, dib.size() - 1), nullptr);  // cut short: refused
  void* out = DibQuantize(block, length);
  GlobalUnlock(got);
  CloseClipboard();
  DestroyWindow(owner);
  ASSERT_NE(out, nullptr);
  QvDibInfo info{};
  ASSERT_TRUE(qvDibReadHeader(out, 40 + 1024 + 16 * h, &info));
  EXPECT_EQ(info.bitCount, 8);
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  EXPECT_EQ(info.colorCount, 256);
  // Every pixel took the palette entry nearest its colour.
  const auto* q = static_cast<const unsigned char*>(out);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* src = &dib[40 + row * y + 3 * x];
      long best = -1;
      for (int k = 0; k < 256; ++k) {
        const unsigned char* e = q + 40 + 4 * k;
        long d = 0;
        for (int c = 0; c < 3; ++c) d += (e[c] - src[c]) * (e[c] - src[c]);
        if (best < 0 || d < best) best = d;
      }
      const unsigned char* e = q + 40 + 4 * q[1064 + 16 * y + x];
      long d = 0;
      for (int c = 0; c < 3; ++c) d += (e[c] - src[c]) * (e[c] - src[c]);
      EXPECT_EQ(d, best) << x << "," << y;
    }
  mal_free(out, "qv_bitmap_test");
  mal_id_usage(1, &after);
  EXPECT_EQ(after.blocks, before.blocks);
}

}  // namespace
