// The display, fonts, images, graphics contexts and cursors on the real
// screen (Wine on the test display): every expectation is read back from
// GDI itself, never a fixed pixel count.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mbxlate.h"
#include "ts_capture.h"
#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_image.h"
#include "ts_resource.h"
#include "xcscstring.h"

namespace {
// Owns a device context for the whole screen. It comes from CreateDCW, so DeleteDC is its
// counterpart, not ReleaseDC; copying is ruled out because two owners would delete it twice.
class ScreenDc {
 public:
  ScreenDc() : dc_(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr)) {}
  ~ScreenDc() { DeleteDC(dc_); }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory device context holding a 32-bit picture filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top first, so y 0 is the upper edge in memory as well.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    // The object that was selected before is kept, since the bitmap cannot be deleted while it is
    // still selected into a device context.
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, brush);
    // FillRect takes the brush as an argument and never leaves it selected, so it can go at once.
    DeleteObject(brush);
  }
  ~Canvas() {
    // The order matters: put the old object back, delete the device context, and only then the
    // bitmap, which is free by that time.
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

class TsGdiTest : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share one display and one colour table. A test
  // that changes what the display was started from must put it back and initialize again, as the
  // whole-face test does at its end.
  static void SetUpTestSuite() {
    TsColorTable::resetInstance();
    TsDisplay::resetInstance();
    TsDisplay::instance().initialize();
  }
};

TEST_F(TsGdiTest, DisplayStartReadsTheScreenResourcesAndSystemColours) {
  ScreenDc dc;
  const TsDisplayValues& v = TsDisplay::instance().values();
  EXPECT_TRUE(TsDisplay::instance().initialized());
  EXPECT_EQ(v.width, GetDeviceCaps(dc.get(), HORZRES));
  EXPECT_EQ(v.height, GetDeviceCaps(dc.get(), VERTRES));
  EXPECT_EQ(v.widthMM, GetDeviceCaps(dc.get(), HORZSIZE));
  EXPECT_EQ(v.heightMM, GetDeviceCaps(dc.get(), VERTSIZE));
  EXPECT_EQ(v.bitsPerPixel, GetDeviceCaps(dc.get(), BITSPIXEL));
  EXPECT_EQ(v.numColors, GetDeviceCaps(dc.get(), NUMCOLORS));
  EXPECT_GT(v.width, 0);
  // RC_PALETTE tells whether the screen works through a palette, and isStaticColor has to say the
  // opposite.
  bool palette = (GetDeviceCaps(dc.get(), RASTERCAPS) & RC_PALETTE) != 0;
  EXPECT_EQ(TsDisplay::instance().isStaticColor(), !palette);
  // GTEST_SKIP leaves the test body here, so on a palette screen the font checks and the realize
  // call further down do not run either.
  if (palette) GTEST_SKIP() << "a palette screen: the pixels below are colours only on true colour";
  EXPECT_EQ(v.background, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(v.foreground, GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(v.topShadowColor, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(v.bottomShadowColor, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(v.red, RGB(255, 0, 0));
  EXPECT_EQ(v.cyan, RGB(0, 255, 255));
  EXPECT_EQ(v.gray, RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(v.whitePixel, RGB(255, 255, 255));
  EXPECT_STREQ(v.fontName80, "Fixedsys");
  EXPECT_STREQ(v.fontHeight132, "-12");
  for (TsFontSetRec* set : {v.fixedFontSet80, v.fixedFontSet132}) {
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->font(), nullptr);
    EXPECT_GT(set->description().height, 0);
    EXPECT_NE(set->description().face[0], 0);
  }
  // Reached only without a palette, where there is nothing to realize and the result is 0.
  EXPECT_EQ(TsColorTable::instance().realize(nullptr, false), 0);
}

// The width and height of TEXT in FONT as GDI measures them.
SIZE measure(HFONT font, const wchar_t* text) {
  ScreenDc dc;
  HGDIOBJ old = SelectObject(dc.get(), font);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), text, static_cast<int>(std::wcslen(text)), &size);
  // The caller's font must not stay selected, or the caller could not delete it; so the old one
  // goes back before the device context is destroyed.
  SelectObject(dc.get(), old);
  return size;
}

TEST_F(TsGdiTest, DefaultFontSetsExistAndMeasureText) {
  TsLogCapture capture;
  for (TsFontSetRec* set : {TsFontSetRec::defaultVariable(), TsFontSetRec::defaultFixed()}) {
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->font(), nullptr);
    const TsFontDescription& d = set->description();
    EXPECT_GT(d.height, 0);
    EXPECT_GT(d.aveCharWidth, 0);
    EXPECT_EQ(d.height, d.ascent + d.descent);
    EXPECT_NE(d.face[0], 0);
    EXPECT_LT(std::strlen(d.face), 32u);
    // Starting from -1 exposes a size that textExtent failed to write.
    TsSize size{-1, -1};
    SIZE expected = measure(static_cast<HFONT>(set->font()), L"Hello, world");
    // A length of 0 means the whole text up to its terminator: the result equals GDI's width for
    // all twelve characters, and the same number comes back in size.cx.
    EXPECT_EQ(set->textExtent("Hello, world", 0, &size), expected.cx);
    EXPECT_GT(expected.cx, 0);
    EXPECT_EQ(size.cx, expected.cx);
    EXPECT_EQ(size.cy, expected.cy);
    // The size argument may be null when only the width is wanted.
    EXPECT_EQ(set->textExtent("", 0, nullptr), 0);
  }
  // Repeated calls give the same object, so the default sets can be compared by pointer, as the
  // converter check below does.
  EXPECT_EQ(TsFontSetRec::defaultVariable(), TsFontSetRec::defaultVariable());
  EXPECT_NE(TsFontSetRec::defaultVariable(), TsFontSetRec::defaultFixed());

  // The FontSet converter hands out the same sets.
  TsFontSetRec* converted = nullptr;
  const char* text = "TsDefaultFontSetFixed";
  // The source value carries its length without the terminator. The target gives the size and
  // address of the pointer, which the converter fills in place.
  TsrmValue from{static_cast<Cardinal>(std::strlen(text)), const_cast<char*>(text)};
  TsrmValue to{sizeof converted, &converted};
  ASSERT_TRUE(typeBase().convert(TsN_String, TsN_FontSet, &from, &to, nullptr));
  EXPECT_EQ(converted, TsFontSetRec::defaultFixed());
  EXPECT_TRUE(capture.lines().empty());
}

// The scalable font families of the system with plain ASCII names.
int CALLBACK onFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM faces) {
  std::string name;
  for (const wchar_t* p = font->lfFaceName; *p; ++p) {
    // Returning 1 skips this family and goes on with the next; 0 would end the enumeration. Names
    // beginning with @ are the rotated variants for vertical text. The check also guarantees that
    // the narrowing cast below loses nothing.
    if (*p < 0x20 || *p > 0x7E || *p == '@') return 1;
    name += static_cast<char>(*p);
  }
  if ((type & TRUETYPE_FONTTYPE) && !name.empty())
    reinterpret_cast<std::vector<std::string>*>(faces)->push_back(name);
  return 1;
}
// One of them that a font without a face would not give.
std::string otherScalableFace() {
  ScreenDc dc;
  LOGFONTW all{};
  // With an empty face name and DEFAULT_CHARSET, GDI lists every family in every character set. A
  // family can therefore turn up more than once, which does no harm here.
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::string> faces;
  EnumFontFamiliesExW(dc.get(), &all, onFamily, reinterpret_cast<LPARAM>(&faces), 0);
  TsFontSpecRec spec;
  tsMakeFontSpec("", "0", "-13", "NO", "normal", "variable", &spec);
  // The face Windows picks when none is named. It is left out of the search, since finding it
  // again would not prove that a requested name was honoured.
  TsFontSetRec plain(&spec);
  for (const std::string& face : faces)
    if (face != plain.description().face) return face;
  // An empty result means no suitable family is installed; the caller asserts against it.
  return "";
}

TEST_F(TsGdiTest, FontSetsFromRequestsAndDescriptions) {
  TsLogCapture capture;
  // A face Windows does not have: a font by pitch, family and set alone.
  TsFontSpecRec spec;
  tsMakeFontSpec("No Such Face At All", "0", "-16", "YES", "bold", "variable", &spec);
  TsFontSetRec missing(&spec);
  ASSERT_NE(missing.font(), nullptr);
  EXPECT_GT(missing.description().height, 0);
  // The description comes from the font Windows really supplied, so it must not simply repeat the
  // requested name.
  EXPECT_STRNE(missing.description().face, "No Such Face At All");

  // A face the system has travels both ways: asked for by its XCS name,
  // read back from the font into the description.
  std::string face = otherScalableFace();
  ASSERT_FALSE(face.empty());
  // Apart from the face, this is the request otherScalableFace made for its plain font, so a
  // matching name can only come from asking for it.
  tsMakeFontSpec(face.c_str(), "0", "-13", "NO", "normal", "variable", &spec);
  TsFontSetRec named(&spec);
  EXPECT_EQ(std::string(named.description().face), face);

  // Larger characters measure wider.
  tsMakeFontSpec("", "0", "-32", "NO", "normal", "variable", &spec);
  TsFontSetRec large(&spec);
  tsMakeFontSpec("", "0", "-10", "NO", "normal", "variable", &spec);
  TsFontSetRec small(&spec);
  EXPECT_GT(large.textExtent("WWWW", 0, nullptr), small.textExtent("WWWW", 0, nullptr));

  LOGFONTW font{};
  // A negative height asks for the character height without internal leading, a positive one for
  // the whole cell.
  font.lfHeight = -20;
  font.lfWeight = FW_BOLD;
  TsFontSetRec fromDescription(reinterpret_cast<tagLOGFONTW*>(&font));
  ASSERT_NE(fromDescription.font(), nullptr);
  // The weight is read back from the font GDI chose, so a bold face that is not exactly 700 is
  // accepted too.
  EXPECT_GE(fromDescription.description().weight, 600);
  EXPECT_TRUE(capture.lines().empty());
}

// A face of four-byte XCS characters fills far more than the 31 bytes of a
// font request's face field while it still fits a Windows face name: the
// font made from the settings or the display's database names it whole.
TEST_F(TsGdiTest, FontSetsAskForTheWholeFaceOfTheirSettings) {
  // Eight wide characters and " Mono" make 13 UTF-16 units, well within the 31 a Windows face name
  // can hold. As XCS text they take 8 * 4 + 5 = 37 bytes, more than the 31 of the request's face
  // field.
  const std::u16string wide = u"\u6587\u5b57\u7b49\u5e45\u660e\u671d\u4f53\u5b57 Mono";
  // The character-set layer in Unicode mode, so that every one of them
  // has its four-byte form both ways.
  struct UnicodeMode {
    // The previous handler is put back by the destructor, so a failing ASSERT that leaves the test
    // early cannot leave Unicode mode on for later tests.
    decltype(XcsSetUtftModeHandler(nullptr)) previous = XcsSetUtftModeHandler([] { return 1; });
    ~UnicodeMode() { XcsSetUtftModeHandler(previous); }
  } unicode;
  char xcs[128] = {};
  ASSERT_GE(XcsCString(wide).GetXcsString(xcs, sizeof xcs), 0);
  ASSERT_GT(std::strlen(xcs), 31u);
  auto askedFace = [](const TsFontSetRec& set) {
    LOGFONTW font{};
    // GetObjectW returns the description the font was created with, not the face Windows
    // substituted. The check therefore works even where no such font is installed.
    if (!set.font() || !GetObjectW(static_cast<HFONT>(set.font()), sizeof font, &font))
      return std::u16string(u"(no font)");
    return std::u16string(reinterpret_cast<const char16_t*>(font.lfFaceName));
  };
  // Both groups of five settings get the same long face, so each of the two names below must lead
  // to it.
  TsApplicationFontSettings settings{xcs, "0", "-13", "NO", "normal",
                                     xcs, "0", "-13", "NO", "normal"};
  tsSetApplicationFontSettings(&settings);
  TsFontSpecRec spec{};
  for (const char* which : {"DefaultFixed", "DefaultVariable"}) {
    // These faces are keywords, not font names: the font set replaces them with the application's
    // settings, whose face never passes through the 31-byte field.
    std::strcpy(spec.face, which);
    TsFontSetRec set(&spec);
    EXPECT_EQ(askedFace(set), wide) << which;
  }
  tsSetApplicationFontSettings(nullptr);
  // The display's font sets, from the resource database's entry.
  TsrmDataBase::instance().set(TsN_fontName80, xcs);
  TsDisplay::resetInstance();
  TsDisplay::instance().initialize();
  ASSERT_NE(TsDisplay::instance().values().fixedFontSet80, nullptr);
  EXPECT_EQ(askedFace(*TsDisplay::instance().values().fixedFontSet80), wide);
  // Puts back the name that the display start test expects, then restarts the display so that
  // later tests do not get the long face.
  TsrmDataBase::instance().set(TsN_fontName80, "Fixedsys");
  TsDisplay::resetInstance();
  TsDisplay::instance().initialize();
}

// A 3 x 2 image (rows top first) in four colours; index 1 in two places.
const unsigned char kPixels[] = {0, 1, 2, 3, 1, 0};
// Indexed by the values in kPixels. Green is not among them, so a pixel the drawing left alone can
// be told from one it painted.
const TsPixel kColors[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
constexpr COLORREF kGreen = RGB(0, 255, 0);

TEST_F(TsGdiTest, ImageDrawsBottomUpWithItsPadding) {
  Canvas canvas(8, 6, kGreen);
  // The rows are given top first with 3 bytes each, while a bitmap's rows are padded to 4 bytes. A
  // slip in the row order or the padding would move colours to other places in the loop below.
  TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, kColors, 4, kTsNoTransparency);
  image.draw(canvas.dc(), 2, 3, 3, 2, RGB(9, 9, 9));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(canvas.at(2 + x, 3 + y), kColors[kPixels[y * 3 + x]]) << x << "," << y;
  // The image covers x 2 to 4 and y 3 to 4; these are neighbours to its left, right and top.
  EXPECT_EQ(canvas.at(1, 3), kGreen);
  EXPECT_EQ(canvas.at(5, 4), kGreen);
  EXPECT_EQ(canvas.at(2, 2), kGreen);

  // Stretched to twice the size.
  Canvas big(8, 6, kGreen);
  // Each pixel becomes a 2 x 2 block. (5, 3) comes from column 2 of row 1, which is index 0, and
  // (6, 0) is the first column past the image.
  image.draw(big.dc(), 0, 0, 6, 4, 0);
  EXPECT_EQ(big.at(0, 0), kColors[0]);
  EXPECT_EQ(big.at(5, 0), kColors[2]);
  EXPECT_EQ(big.at(0, 3), kColors[3]);
  EXPECT_EQ(big.at(5, 3), kColors[0]);
  EXPECT_EQ(big.at(6, 0), kGreen);
}

TEST_F(TsGdiTest, TransparentColourKeepsThePixelsBelow) {
  Canvas canvas(8, 6, kGreen);
  // The last argument is the transparent index. Index 1 sits in the middle of both rows, so the
  // canvas has to show through there, and the grey passed to draw must not appear.
  TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, kColors, 4, 1);
  image.draw(canvas.dc(), 1, 1, 3, 2, RGB(200, 200, 200));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      unsigned char index = kPixels[y * 3 + x];
      COLORREF expected = index == 1 ? kGreen : kColors[index];
      EXPECT_EQ(canvas.at(1 + x, 1 + y), expected) << x << "," << y;
    }
  // Again, with the mask already made, over a target of another colour.
  Canvas other(8, 6, RGB(10, 20, 30));
  image.draw(other.dc(), 0, 0, 3, 2, 0);
  EXPECT_EQ(other.at(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(other.at(0, 0), kColors[0]);
  EXPECT_EQ(other.at(0, 1), kColors[3]);
}

TEST_F(TsGdiTest, AutomaticTransparencyDrawsTheBackground) {
  // Corners 0, 2, 3, 0: index 0 takes the background.
  Canvas canvas(4, 4, kGreen);
  TsImageRec image(3, 2, 8, kPixels, sizeof kPixels, kColors, 4, kTsAutomaticTransparency);
  EXPECT_EQ(image.automaticIndex(), 0);
  image.draw(canvas.dc(), 0, 0, 3, 2, RGB(200, 200, 200));
  EXPECT_EQ(canvas.at(0, 0), RGB(200, 200, 200));
  // Both corners with index 0 take the background, not just the first.
  EXPECT_EQ(canvas.at(2, 1), RGB(200, 200, 200));
  EXPECT_EQ(canvas.at(1, 0), kColors[1]);
  // A black background inverts the other colours.
  image.draw(canvas.dc(), 0, 0, 3, 2, RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(canvas.at(1, 0), RGB(255, 255, 0));  // the inverse of blue
  EXPECT_EQ(canvas.at(2, 0), RGB(0, 0, 255));    // of yellow
  // Index 3 is black, so its inverse is white. The background is given anew with each draw, so the
  // earlier grey has no effect on this one.
  EXPECT_EQ(canvas.at(0, 1), RGB(255, 255, 255));

  // A null device context is accepted, and the bitmap belongs to the caller, who deletes it.
  HBITMAP bitmap = static_cast<HBITMAP>(image.createBitmap(nullptr));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info;
  ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  DeleteObject(bitmap);
}

TEST_F(TsGdiTest, PensFromTheGraphicsContext) {
  // Style 5 is not in this table; the pen it asks for is the null pen, which has no line to read
  // back.
  struct {
    int style, cap, join;
    DWORD penStyle, endCap, joinStyle;
  } cases[] = {
      {0, 0, 0, PS_SOLID, PS_ENDCAP_FLAT, PS_JOIN_MITER},
      {1, 2, 2, PS_DASH, PS_ENDCAP_SQUARE, PS_JOIN_BEVEL},
      {2, 1, 1, PS_DOT, PS_ENDCAP_ROUND, PS_JOIN_ROUND},
      {3, 0, 0, PS_DASHDOT, PS_ENDCAP_FLAT, PS_JOIN_MITER},
      {4, 0, 0, PS_DASHDOTDOT, PS_ENDCAP_FLAT, PS_JOIN_MITER},
      {6, 0, 0, PS_INSIDEFRAME, PS_ENDCAP_FLAT, PS_JOIN_MITER},
  };
  for (const auto& c : cases) {
    TsGCValues v{};
    v.foreground = RGB(1, 2, 3);
    v.lineWidth = 4;
    v.lineStyle = c.style;
    v.capStyle = c.cap;
    v.joinStyle = c.join;
    TsGCRec gc(kTsGCForeground | kTsGCLineAttributes, &v);
    HPEN pen = static_cast<HPEN>(gc.createPen());
    ASSERT_NE(pen, nullptr) << c.style;
    // Extended pens are read back as EXTLOGPEN. Type, style, end cap and join share one word
    // there, hence the masks.
    EXTLOGPEN info{};
    ASSERT_GT(GetObjectW(pen, sizeof info, &info), 0);
    // End caps and joins belong to geometric pens; a cosmetic one would drop them.
    EXPECT_EQ(info.elpPenStyle & PS_TYPE_MASK, static_cast<DWORD>(PS_GEOMETRIC));
    EXPECT_EQ(info.elpPenStyle & PS_STYLE_MASK, c.penStyle) << c.style;
    EXPECT_EQ(info.elpPenStyle & PS_ENDCAP_MASK, c.endCap) << c.cap;
    EXPECT_EQ(info.elpPenStyle & PS_JOIN_MASK, c.joinStyle) << c.join;
    EXPECT_EQ(info.elpWidth, 4u);
    EXPECT_EQ(info.elpColor, RGB(1, 2, 3));
    DeleteObject(pen);
  }
}

TEST_F(TsGdiTest, BrushesFromTheGraphicsContext) {
  struct {
    int fillStyle;
    UINT brushStyle;
    COLORREF color;
    ULONG_PTR hatch;
  } cases[] = {
      {0, BS_SOLID, RGB(7, 8, 9), 0},
      {6, BS_SOLID, RGB(4, 5, 6), 0},
      {7, BS_HATCHED, RGB(7, 8, 9), HS_HORIZONTAL},
      {8, BS_HATCHED, RGB(7, 8, 9), HS_VERTICAL},
      {9, BS_HATCHED, RGB(7, 8, 9), HS_FDIAGONAL},
      {10, BS_HATCHED, RGB(7, 8, 9), HS_BDIAGONAL},
  };
  for (const auto& c : cases) {
    TsGCValues v{};
    v.fillColor = RGB(7, 8, 9);
    v.background = RGB(4, 5, 6);
    v.fillStyle = c.fillStyle;
    TsGCRec gc(kTsGCFillColor | kTsGCBackground | kTsGCFillStyle, &v);
    HBRUSH brush = static_cast<HBRUSH>(gc.createBrush());
    ASSERT_NE(brush, nullptr) << c.fillStyle;
    LOGBRUSH info{};
    ASSERT_GT(GetObjectW(brush, sizeof info, &info), 0);
    EXPECT_EQ(info.lbStyle, c.brushStyle) << c.fillStyle;
    EXPECT_EQ(info.lbColor, c.color) << c.fillStyle;
    // lbHatch has a meaning only for hatched brushes, so solid ones are not compared.
    if (c.brushStyle == BS_HATCHED) {
      EXPECT_EQ(info.lbHatch, c.hatch) << c.fillStyle;
    }
    DeleteObject(brush);
  }
  // Made after the loop, so the single report counted here is the hollow style's.
  TsLogCapture capture;
  TsGCValues hollow{};
  hollow.fillStyle = 11;
  EXPECT_EQ(TsGCRec(kTsGCFillStyle, &hollow).createBrush(), nullptr);
  EXPECT_EQ(capture.texts().size(), 1u);
}

TEST_F(TsGdiTest, FillStyleThreeIsACheckerboardInTheContextsColours) {
  TsGCValues v{};
  v.fillStyle = 3;
  v.foreground = RGB(255, 0, 0);
  v.background = RGB(0, 0, 255);
  TsGCRec gc(kTsGCFillStyle | kTsGCForeground | kTsGCBackground, &v);
  HBRUSH brush = static_cast<HBRUSH>(gc.createBrush());
  ASSERT_NE(brush, nullptr);
  Canvas canvas(8, 8, kGreen);
  // The colours must be in the device context before the fill: GDI paints a monochrome pattern
  // brush in the context's current text and background colours.
  gc.setUpDc(canvas.dc(), true);
  RECT all{0, 0, 8, 8};
  FillRect(canvas.dc(), &all, brush);
  DeleteObject(brush);
  int red = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      COLORREF c = canvas.at(x, y);
      ASSERT_TRUE(c == RGB(255, 0, 0) || c == RGB(0, 0, 255)) << x << "," << y;
      red += c == RGB(255, 0, 0);
      // Horizontal neighbours must differ and diagonal ones agree, which together leave only a
      // checkerboard: 4 red pixels in each of 8 rows, 32 in all. Which colour comes first is left
      // open.
      if (x < 7) {
        EXPECT_NE(c, canvas.at(x + 1, y)) << x << "," << y;
      }
      if (x < 7 && y < 7) {
        EXPECT_EQ(c, canvas.at(x + 1, y + 1)) << x << "," << y;
      }
    }
  EXPECT_EQ(red, 32);
}

TEST_F(TsGdiTest, DeviceContextSetUp) {
  Canvas canvas(40, 40, kGreen);
  HRGN region = CreateRectRgn(0, 0, 10, 10);
  TsGCValues v{};
  v.foreground = RGB(1, 1, 1);
  v.background = RGB(2, 2, 2);
  v.fillColor = RGB(3, 3, 3);
  v.fillRule = 1;
  v.clipX = 5;
  v.clipY = 7;
  v.clipRegion = region;
  TsGCRec gc(kTsGCForeground | kTsGCBackground | kTsGCFillColor | kTsGCFillRule | kTsGCClipX |
                 kTsGCClipY | kTsGCClipRegion,
             &v);
  // The region's 0 to 10 is moved by the clip origin (5, 7), so the clip box starts there and ends
  // at x 15. Fill rule 1 becomes WINDING.
  gc.setUpDc(canvas.dc(), false);
  EXPECT_EQ(GetBkMode(canvas.dc()), TRANSPARENT);
  EXPECT_EQ(GetTextColor(canvas.dc()), RGB(1, 1, 1));
  EXPECT_EQ(GetPolyFillMode(canvas.dc()), WINDING);
  RECT box;
  ASSERT_NE(GetClipBox(canvas.dc(), &box), ERROR);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 7);
  EXPECT_EQ(box.right, 15);
  // Text drawn as a fill swaps roles: the fill colour becomes the text colour, and the mode turns
  // opaque so that the background shows behind it.
  gc.setUpDcForFillText(canvas.dc());
  EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
  EXPECT_EQ(GetTextColor(canvas.dc()), RGB(3, 3, 3));
  EXPECT_EQ(GetBkColor(canvas.dc()), RGB(2, 2, 2));
  // The graphics context holds only the handle it was given, so the region has to outlive the
  // set-up calls and is deleted by the test.
  DeleteObject(region);
}

TEST_F(TsGdiTest, EveryCursorTypeLoads) {
  TsLogCapture capture;
  // Runs one step past the known types at both ends, where the fallback cursor must load as well.
  for (int type = -1; type <= 20; ++type) {
    TsCursorRec cursor(type);
    EXPECT_NE(cursor.handle(), nullptr) << type;
  }
  EXPECT_TRUE(capture.lines().empty());
  // LoadCursorW hands out the same shared handle for a resource already loaded, so comparing
  // handles shows which cursor was chosen.
  EXPECT_EQ(TsCursorRec(2).handle(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
  EXPECT_EQ(TsCursorRec(19).handle(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
  // Types 15 and up to 18 come from the running module, so this test program has to be linked with
  // cursor resources such as 133.
  EXPECT_EQ(TsCursorRec(15).handle(),
            LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(133)));
  EXPECT_NE(TsCursorRec(15).handle(), TsCursorRec(16).handle());
}
}  // namespace
