// Graphics contexts: defaults and masks, the pen and brush each gives, the
// fill patterns and the brush reports; cursor types.
#include <gtest/gtest.h>

#include <cstring>

#include "ts_capture.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_gc.h"

namespace {
// Each test builds its FakeScreen on this device only after SetUp has set the capability to 0.
// GoogleTest makes a new fixture object for each test, so nothing a test does to the device
// reaches the next one.
class TsGCTest : public testing::Test {
 protected:
  void SetUp() override { device.capability = 0; }
  FakeDevice device;
};

TEST_F(TsGCTest, FieldsFromTheMaskElseDefaults) {
  FakeScreen screen(device);
  TsGCValues given;
  // Filling with 0x11 turns every 32-bit field into 0x11111111, which no default equals, so a
  // field taken from here cannot be mistaken for one left alone. The two pointers are set by hand
  // to the opposite of their defaults: a null font set against the shared variable set, and a
  // non-null region against null.
  std::memset(&given, 0x11, sizeof given);
  given.fontSet = nullptr;
  given.clipRegion = &given;
  // With a mask of 0 nothing in the given values may be used, not even the region pointer.
  TsGCRec defaults(0, &given);
  const TsGCValues& d = defaults.values();
  EXPECT_EQ(defaults.mask(), 0u);
  EXPECT_EQ(d.function, 3);
  EXPECT_EQ(d.foreground, 0u);
  EXPECT_EQ(d.background, 0xFFFFFFu);
  EXPECT_EQ(d.fillColor, 0xFFFFFFu);
  EXPECT_EQ(d.lineWidth, 0);
  EXPECT_EQ(d.fillStyle, 0);
  EXPECT_EQ(d.pattern1, 0);
  EXPECT_EQ(d.value10000, 0);
  EXPECT_EQ(d.clipY, 0);
  EXPECT_EQ(d.clipRegion, nullptr);
  EXPECT_EQ(d.fontSet, TsFontSetRec::defaultVariable());

  // Every bit takes exactly its field.
  struct {
    // The mask bit under test, followed by the place in TsGCValues of the one field it should let
    // through.
    std::uint32_t bit;
    std::size_t offset;
  } fields[] = {
      {kTsGCFunction, offsetof(TsGCValues, function)},
      {kTsGCForeground, offsetof(TsGCValues, foreground)},
      {kTsGCBackground, offsetof(TsGCValues, background)},
      {kTsGCLineWidth, offsetof(TsGCValues, lineWidth)},
      {kTsGCLineStyle, offsetof(TsGCValues, lineStyle)},
      {kTsGCCapStyle, offsetof(TsGCValues, capStyle)},
      {kTsGCJoinStyle, offsetof(TsGCValues, joinStyle)},
      {kTsGCFillColor, offsetof(TsGCValues, fillColor)},
      {kTsGCFillStyle, offsetof(TsGCValues, fillStyle)},
      {kTsGCFillRule, offsetof(TsGCValues, fillRule)},
      {kTsGCValue10000, offsetof(TsGCValues, value10000)},
      {kTsGCPattern1, offsetof(TsGCValues, pattern1)},
      {kTsGCPattern2, offsetof(TsGCValues, pattern2)},
      {kTsGCValue1000, offsetof(TsGCValues, value1000)},
      {kTsGCValue2000, offsetof(TsGCValues, value2000)},
      {kTsGCValue8000, offsetof(TsGCValues, value8000)},
      {kTsGCClipX, offsetof(TsGCValues, clipX)},
      {kTsGCClipY, offsetof(TsGCValues, clipY)},
  };
  for (const auto& f : fields) {
    TsGCRec gc(f.bit, &given);
    TsGCValues out;
    // getValues does two things: it returns the mask and writes the complete values, defaults
    // included, to its argument.
    EXPECT_EQ(gc.getValues(&out), f.bit);
    std::uint32_t taken;
    // The fields differ in type, so four raw bytes are copied from the offset instead of reading
    // through a typed pointer. A new row must therefore name a field that is four bytes wide.
    std::memcpy(&taken, reinterpret_cast<const char*>(&out) + f.offset, 4);
    EXPECT_EQ(taken, 0x11111111u) << std::hex << f.bit;
    // The others keep their defaults.
    std::uint32_t function;
    std::memcpy(&function, &out.function, 4);
    // The function field stands in for the fields that were not asked for: it must still hold its
    // default of 3. Its own row is skipped, since there it holds 0x11111111.
    if (f.bit != kTsGCFunction) {
      EXPECT_EQ(function, 3u) << std::hex << f.bit;
    }
  }
  // The pointer fields are checked apart because the four-byte pattern does not suit them. The
  // null font set has to replace the non-null default, which shows that the mask bit decides and
  // not whether the pointer is set.
  TsGCRec clip(kTsGCClipRegion | kTsGCFontSet, &given);
  EXPECT_EQ(clip.values().clipRegion, &given);
  EXPECT_EQ(clip.values().fontSet, nullptr);

  // Set operations add their bits.
  TsGCRec gc(kTsGCFunction, &given);
  // The arguments are width, style, cap and join. The four bits are added to the function bit
  // already there, and the literals pin their numeric values.
  gc.setLineAttributes(2, 1, 2, 2);
  EXPECT_EQ(gc.mask(), kTsGCFunction | 0x8u | 0x10u | 0x20u | 0x40u);
  // edit marks the bit first and hands back the writable values, so the assignment shows up in
  // values() with no further call.
  gc.edit(kTsGCFillStyle).fillStyle = 3;
  EXPECT_EQ(gc.mask() & kTsGCFillStyle, kTsGCFillStyle);
  EXPECT_EQ(gc.values().fillStyle, 3);
}

TEST_F(TsGCTest, PenFromLineAttributes) {
  FakeScreen screen(device);
  // Styles 0 to 6 have a pen style each, while 7 and -1 fall back to solid. Caps and joins know 0,
  // 1 and 2, and the rows with 3 and -1 expect round for both.
  struct {
    int style, cap, join;
    TsPenStyle penStyle;
    TsPenCap penCap;
    TsPenJoin penJoin;
  } cases[] = {
      {0, 0, 0, TsPenStyle::Solid, TsPenCap::Flat, TsPenJoin::Miter},
      {1, 1, 1, TsPenStyle::Dash, TsPenCap::Round, TsPenJoin::Round},
      {2, 2, 2, TsPenStyle::Dot, TsPenCap::Square, TsPenJoin::Bevel},
      {3, 3, 3, TsPenStyle::DashDot, TsPenCap::Round, TsPenJoin::Round},
      {4, -1, -1, TsPenStyle::DashDotDot, TsPenCap::Round, TsPenJoin::Round},
      {5, 0, 0, TsPenStyle::Null, TsPenCap::Flat, TsPenJoin::Miter},
      {6, 0, 0, TsPenStyle::InsideFrame, TsPenCap::Flat, TsPenJoin::Miter},
      {7, 0, 0, TsPenStyle::Solid, TsPenCap::Flat, TsPenJoin::Miter},
      {-1, 0, 0, TsPenStyle::Solid, TsPenCap::Flat, TsPenJoin::Miter},
  };
  for (const auto& c : cases) {
    TsGCValues v{};
    v.foreground = 0x00123456;
    v.lineWidth = 3;
    v.lineStyle = c.style;
    v.capStyle = c.cap;
    v.joinStyle = c.join;
    // One combined constant covers width, style, cap and join, so the pen must show all four along
    // with the foreground as its colour.
    TsGCRec gc(kTsGCForeground | kTsGCLineAttributes, &v);
    TsPenSpec pen = gc.penSpec();
    EXPECT_EQ(pen.style, c.penStyle) << c.style;
    EXPECT_EQ(pen.cap, c.penCap) << c.cap;
    EXPECT_EQ(pen.join, c.penJoin) << c.join;
    EXPECT_EQ(pen.width, 3);
    EXPECT_EQ(pen.color, 0x00123456u);
  }
}

TEST_F(TsGCTest, BrushFromFillStyle) {
  FakeScreen screen(device);
  TsLogCapture capture;
  struct {
    // The pattern column goes into pattern2, and a non-zero value there overrides the style: style
    // 3 gives a pattern brush with 0 but a solid one with 1, and style 11 with 9 is solid too.
    // Style 6 is the row that takes the background, 0xB0, instead of the fill colour.
    int fillStyle, pattern;
    TsBrushKind kind;
    TsPixel color;
    // Compared for hatch rows only; the Horizontal in the other rows is a filler. The colour in
    // the pattern row is likewise not looked at.
    TsHatch hatch;
  } cases[] = {
      {0, 0, TsBrushKind::Solid, 0xF0, TsHatch::Horizontal},
      {3, 0, TsBrushKind::Pattern, 0xF0, TsHatch::Horizontal},
      {3, 1, TsBrushKind::Solid, 0xF0, TsHatch::Horizontal},
      {11, 9, TsBrushKind::Solid, 0xF0, TsHatch::Horizontal},
      {6, 0, TsBrushKind::Solid, 0xB0, TsHatch::Horizontal},
      {7, 0, TsBrushKind::Hatch, 0xF0, TsHatch::Horizontal},
      {8, 0, TsBrushKind::Hatch, 0xF0, TsHatch::Vertical},
      {9, 0, TsBrushKind::Hatch, 0xF0, TsHatch::ForwardDiagonal},
      {10, 0, TsBrushKind::Hatch, 0xF0, TsHatch::BackwardDiagonal},
  };
  for (const auto& c : cases) {
    TsGCValues v{};
    v.fillColor = 0xF0;
    v.background = 0xB0;
    v.fillStyle = c.fillStyle;
    v.pattern2 = c.pattern;
    TsGCRec gc(kTsGCFillColor | kTsGCBackground | kTsGCFillStyle | kTsGCPattern2, &v);
    TsBrushSpec brush = gc.brushSpec();
    EXPECT_EQ(brush.kind, c.kind) << c.fillStyle;
    if (c.kind == TsBrushKind::Pattern) {
      // This compares pointers, so the brush must refer to the very bytes tsFillPattern returns,
      // not to an equal copy.
      EXPECT_EQ(brush.pattern, tsFillPattern(c.fillStyle));
    } else {
      EXPECT_EQ(brush.color, c.color) << c.fillStyle;
    }
    if (c.kind == TsBrushKind::Hatch) {
      EXPECT_EQ(brush.hatch, c.hatch) << c.fillStyle;
    }
  }
  // Has to stay ahead of the loop below, which writes to the same capture and counts on starting
  // from none.
  EXPECT_TRUE(capture.lines().empty());

  // Hollow and unknown styles give no brush and say so.
  for (int style : {11, 12, -1}) {
    // Pattern2 is left out of the mask here, so style 11 yields no brush, unlike the row above
    // that pairs it with 9.
    TsGCValues v{};
    v.fillStyle = style;
    EXPECT_EQ(TsGCRec(kTsGCFillStyle, &v).brushSpec().kind, TsBrushKind::None);
  }
  // One report for each style, in loop order. Style 11 is named as hollow and reported under
  // createBrush, whereas 12 is given by number under createPatternBrush.
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].text, "Cannot create a brush for fill-style hollow");
  EXPECT_EQ(capture.lines()[0].function, "TsGCRec::createBrush(CBrush*)");
  EXPECT_EQ(capture.lines()[1].text, "Cannot create a brush for fill-style 12");
  EXPECT_EQ(capture.lines()[1].function, "TsGCRec::createPatternBrush(CBrush*)");
  EXPECT_EQ(capture.lines()[2].text, "Cannot create a brush for fill-style -1");
}

TEST(TsGCPatterns, Bytes) {
  // Row 0 belongs to style 1, hence the style - 1 in the comparison.
  const std::uint8_t expected[5][8] = {
      {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00},
      {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
      {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
      {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
      {0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF},
  };
  for (int style = 1; style <= 5; ++style) {
    ASSERT_NE(tsFillPattern(style), nullptr);
    EXPECT_EQ(std::memcmp(tsFillPattern(style), expected[style - 1], 8), 0) << style;
  }
  // The styles just outside 1 to 5 have no pattern and give null.
  EXPECT_EQ(tsFillPattern(0), nullptr);
  EXPECT_EQ(tsFillPattern(6), nullptr);
}

TEST(TsCursorTypes, Sources) {
  struct {
    int type;
    // True when the id names a cursor in the program's own resources, false for one of the
    // system's. Types 20 and -1 lie outside the known range and get 32512, the same as type 0.
    bool program;
    int id;
  } cases[] = {
      {0, false, 32512},  {1, false, 32650},  {2, false, 32512},  {3, false, 32515},
      {4, false, 32513},  {5, false, 32512},  {6, false, 32648},  {7, false, 32646},
      {8, false, 32643},  {9, false, 32645},  {10, false, 32642}, {11, false, 32644},
      {12, false, 32516}, {13, false, 32514}, {14, false, 32651}, {15, true, 133},
      {16, true, 134},    {17, true, 131},    {18, true, 139},    {19, false, 32649},
      {20, false, 32512}, {-1, false, 32512},
  };
  for (const auto& c : cases) {
    TsCursorSource source = tsCursorSource(c.type);
    EXPECT_EQ(source.program, c.program) << c.type;
    EXPECT_EQ(source.id, c.id) << c.type;
  }
}

// This program has no cursor resources of its own (natively no cursor
// loads at all): the failure is reported and no handle kept.
TEST(TsCursorTypes, AProgramCursorThatCannotBeLoadedIsReported) {
  // The capture has to exist before the cursor, because the report is made while the cursor is
  // being constructed.
  TsLogCapture capture;
  TsCursorRec cursor(kTsCursorProgram139);
  EXPECT_EQ(cursor.handle(), nullptr);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "Failed to create a cursor");
  EXPECT_EQ(capture.lines()[0].function, "TsCursor::TsCursor(TsCursorType )");
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kErrorFlags);
}
}  // namespace
