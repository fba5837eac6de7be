// The OLE helpers: the multiply-divide's rounding, HIMETRIC both ways, the
// object descriptor's layout; under Wine the four helpers against the
// system's own multiply-divide, descriptor record and storage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qv_olehelp.h"
#ifdef _WIN32
#include "qv_olehelp_win32.h"
#endif

namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, as a value
// of 0x80 or more would not fit a signed int. Nothing checks the offset, so the caller must know
// that four bytes are there.
std::uint32_t at32(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 |
         static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

// Collects UTF-16 units, low byte first, up to a zero unit or the end of the block; an odd last
// byte is ignored.
std::u16string textAt(const std::vector<std::uint8_t>& b, std::size_t offset) {
  std::u16string out;
  for (std::size_t i = offset; i + 1 < b.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
    if (!c) break;
    out += c;
  }
  return out;
}

// The result -1 has two meanings: no divisor or a quotient out of range, but also a true quotient,
// as -5 * 1 / 4 = -1.25 rounds to -1. With 2147483647 * 2 / 2 only the product leaves 32 bits, so
// the result still stands.
TEST(OleHelpers, MulDivRounding) {
  const struct {
    std::int32_t a, b, c, want;
  } cases[] = {
      {10, 2540, 96, 265},    // 264.58
      {1, 2540, 96, 26},      // 26.46
      {3, 1, 2, 2},           // 1.5: halves away from zero
      {-3, 1, 2, -2},
      {3, -1, 2, -2},
      {3, 1, -2, -2},
      {-3, -1, -2, -2},
      {5, 1, 4, 1},           // 1.25
      {-5, 1, 4, -1},
      {7, 1, 4, 2},           // 1.75
      {0, 5, 3, 0},
      {1, 1, 0, -1},          // no divisor
      {2147483647, 2, 1, -1},  // past the range
      {2147483647, 2, 2, 2147483647},
      {-2147483647, 1, 1, -2147483647},
      {65536, 65536, 65536, 65536},  // the product needs 64 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(qvMulDiv(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
}

// An inch is 2540 HIMETRIC units. 100 pixels at 96 per inch are 2645.83, so 2646, and 2646 * 96 /
// 2540 = 100.006 gives 100 again. With 0 pixels per inch the width becomes -1, and -1 * 0 / 2540
// comes back as 0, not 5.
TEST(OleHelpers, HimetricBothWays) {
  const struct {
    QvOleSize pixels;
    std::int32_t dpiX, dpiY;
    QvOleSize himetric, back;
  } cases[] = {
      {{96, 96}, 96, 96, {2540, 2540}, {96, 96}},
      {{100, 50}, 96, 120, {2646, 1058}, {100, 50}},
      {{1, 1}, 96, 96, {26, 26}, {1, 1}},
      {{0, 0}, 96, 96, {0, 0}, {0, 0}},
      {{-10, 10}, 96, 96, {-265, 265}, {-10, 10}},
      {{5, 5}, 0, 96, {-1, 132}, {0, 5}},  // no pixels per inch: the -1 of the divide
  };
  for (const auto& c : cases) {
    const QvOleSize h = qvPixelsToHimetricAt(c.pixels, c.dpiX, c.dpiY);
    EXPECT_EQ(h.cx, c.himetric.cx);
    EXPECT_EQ(h.cy, c.himetric.cy);
    const QvOleSize p = qvHimetricToPixelsAt(h, c.dpiX, c.dpiY);
    EXPECT_EQ(p.cx, c.back.cx);
    EXPECT_EQ(p.cy, c.back.cy);
  }
}

// A fixed part of 52 bytes is followed by the type name and the source, each UTF-16 with a
// terminator. "Tolm Document" takes 14 units or 28 bytes, so the source starts at 80. A missing
// type name has offset 0 but still leaves its 2-byte terminator, which puts a lone source at 54.
TEST(OleHelpers, ObjectDescriptorLayout) {
  std::uint8_t id[16];
  // Sixteen different values, so that a byte out of place in the copied id shows.
  for (int i = 0; i < 16; ++i) id[i] = static_cast<std::uint8_t>(0xA0 + i);
  const std::u16string type = u"Tolm Document", source = u"Sheet 1";
  const struct {
    const char* name;
    const std::u16string* type;
    const std::u16string* source;
    std::uint32_t typeOffset, sourceOffset;
    std::u16string typeText, sourceText;
  } cases[] = {
      {"both", &type, &source, 52, 52 + 28, type, source},
      // No source: the type name twice.
      {"no source", &type, nullptr, 52, 52 + 28, type, type},
      {"no names", nullptr, nullptr, 0, 0, u"", u""},
      {"source only", nullptr, &source, 0, 54, u"", source},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = qvObjectDescriptorBytes(id, 2540, -100, 7, 8, c.type, c.source);
    const std::size_t total = 52 + 2 * (c.typeText.size() + 1) + 2 * (c.sourceText.size() + 1);
    // Ends the case on a wrong size, because the reads below index the block without checking.
    ASSERT_EQ(b.size(), total);
    EXPECT_EQ(at32(b, 0), total);
    EXPECT_EQ(std::memcmp(b.data() + 4, id, 16), 0);
    EXPECT_EQ(at32(b, 20), 1u);  // content aspect
    EXPECT_EQ(static_cast<std::int32_t>(at32(b, 24)), 2540);
    EXPECT_EQ(static_cast<std::int32_t>(at32(b, 28)), -100);
    EXPECT_EQ(at32(b, 32), 7u);
    EXPECT_EQ(at32(b, 36), 8u);
    EXPECT_EQ(at32(b, 40), 1u);  // status
    EXPECT_EQ(at32(b, 44), c.typeOffset);
    EXPECT_EQ(at32(b, 48), c.sourceOffset);
    EXPECT_EQ(textAt(b, 52), c.typeText);
    // The place is worked out from the type's length, not taken from sourceOffset: with no names
    // that offset is 0, while the empty string sits at 54.
    EXPECT_EQ(textAt(b, 52 + 2 * (c.typeText.size() + 1)), c.sourceText);
  }
}

#ifdef _WIN32
TEST(OleHelpersWine, AgainstTheSystem) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  const int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  for (const SIZE s : {SIZE{1, 1}, SIZE{333, 77}, SIZE{-5, 1000}}) {
    const SIZE h = QvPixelsToHimetric(s);
    EXPECT_EQ(h.cx, MulDiv(s.cx, 2540, dx));
    EXPECT_EQ(h.cy, MulDiv(s.cy, 2540, dy));
    EXPECT_EQ(h.cx, qvMulDiv(s.cx, 2540, dx));
    const SIZE p = QvHimetricToPixels(h);
    // The pixels come back exactly because HIMETRIC is the finer unit: rounding is off by at most
    // half a unit, which is under half a pixel at fewer than 2540 pixels per inch.
    EXPECT_EQ(p.cx, s.cx);
    EXPECT_EQ(p.cy, s.cy);
  }

  const CLSID id = {0x00000000, 0x5000, 0x11CE, {0xAA, 0xA8, 0x00, 0x60, 0x8C, 0x50, 0xC5, 0x97}};
  for (const bool withSource : {true, false}) {
    HGLOBAL block = QvCreateObjectDescriptor(id, 100, 200, 3, 4, L"Tolm Document",
                                             withSource ? L"copy" : nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalFlags(block) & GMEM_DDESHARE, static_cast<UINT>(GMEM_DDESHARE));
    auto* d = static_cast<OBJECTDESCRIPTOR*>(GlobalLock(block));
    ASSERT_NE(d, nullptr);
    const wchar_t* source = withSource ? L"copy" : L"Tolm Document";
    // With "copy" this is 52 + 28 + 10 = 90 bytes; without a source the type name is stored twice,
    // 52 + 28 + 28 = 108.
    EXPECT_EQ(d->cbSize, 52 + 2 * 14 + 2 * (std::wcslen(source) + 1));
    EXPECT_EQ(GlobalSize(block), d->cbSize);
    EXPECT_TRUE(IsEqualCLSID(d->clsid, id));
    EXPECT_EQ(d->dwDrawAspect, static_cast<DWORD>(DVASPECT_CONTENT));
    EXPECT_EQ(d->sizel.cx, 100);
    EXPECT_EQ(d->sizel.cy, 200);
    EXPECT_EQ(d->pointl.x, 3);
    EXPECT_EQ(d->pointl.y, 4);
    EXPECT_EQ(d->dwStatus, 1u);
    // The name offsets count bytes from the start of the descriptor, so they are added to a byte
    // pointer.
    const auto* base = reinterpret_cast<const BYTE*>(d);
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(base + d->dwFullUserTypeName), L"Tolm Document");
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(base + d->dwSrcOfCopy), source);
    GlobalUnlock(block);
    GlobalFree(block);
  }

  // S_OK and not merely success: S_FALSE would mean that COM was already initialised on this
  // thread.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IStorage* storage = QvCreateMemoryStorage();
  ASSERT_NE(storage, nullptr);
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(L"CONTENTS", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0,
                                  0, &stream),
            S_OK);
  ULONG written = 0;
  EXPECT_EQ(stream->Write("abc", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  stream->Release();
  EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  STATSTG stat{};
  // STATFLAG_NONAME leaves the name out, so there is no string to free afterwards.
  EXPECT_EQ(storage->Stat(&stat, STATFLAG_NONAME), S_OK);
  // The last reference: storage and lock bytes go with it.
  EXPECT_EQ(storage->Release(), 0u);
  // Pairs with CoInitialize, and comes only after the stream and the storage are released.
  CoUninitialize();
}
#endif

}  // namespace
