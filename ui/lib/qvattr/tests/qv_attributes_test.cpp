// The display manager's attribute functions: colour codes, font requests
// and their write-back, the graphic-part attributes against the
// graphics-context values, key event information, mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qv_attributes.h"
#include "ts_classes.h"
#include "ts_toolkit.h"
#include "ts_widget.h"

namespace {
// Each byte differs in origin, so a swapped or lost channel shows in the result.
std::uint32_t fakeSysColor(int index) {
  // 0x00BBGGRR with blue = index, green = 0x20, red = 0x10.
  return static_cast<std::uint32_t>(index) << 16 | 0x2010;
}
}  // namespace

// The cases sit on both edges of the code range. Code -22 is index 20, so the fake answers
// 0x142010 and the swap gives 0x102014; -1 and -23 lie just outside and must come back unchanged.
TEST(QvAttributes, SystemColourCodes) {
  struct Case {
    std::int32_t in, out;
  } cases[] = {
      {-1, -1}, {-23, -23},     {-1000, -1000}, {0x123456, 0x123456},
      {0, 0},   {-2, 0x102000}, {-3, 0x102001}, {-22, 0x102014},
  };
  for (const Case& c : cases) {
    std::int32_t v = c.in;
    qvResolveSysColorWith(&v, fakeSysColor);
    EXPECT_EQ(v, c.out) << c.in;
  }
}

// Each row fills fields whose mask bits are clear as well, so a field that is read without its bit
// would show up. The first row has mask 0 and must yield nothing but the defaults.
TEST(QvAttributes, FontRequests) {
  struct Case {
    std::uint32_t mask;
    std::int32_t weightClass, slant, height, pitch, widthTenths, charset;
    TsFontSpecRec want;
  } cases[] = {
      {0, 2, 2, 30, 1, 95, 204, {12, 8, 0, 0, 0, 0, -1, {}}},
      {kQvFontHeight, 0, 0, 30, 0, 95, 0, {30, 0, 0, 0, 0, 0, -1, {}}},
      {kQvFontAverageWidth, 0, 0, 30, 0, 95, 0, {0, 10, 0, 0, 0, 0, -1, {}}},
      {kQvFontAverageWidth, 0, 0, 0, 0, 1, 0, {0, 1, 0, 0, 0, 0, -1, {}}},
      {kQvFontHeight | kQvFontAverageWidth, 0, 0, -14, 0, 70, 0, {-14, 7, 0, 0, 0, 0, -1, {}}},
      {kQvFontWeight, 1, 0, 0, 0, 0, 0, {12, 8, 500, 0, 0, 0, -1, {}}},
      {kQvFontWeight, 2, 0, 0, 0, 0, 0, {12, 8, 700, 0, 0, 0, -1, {}}},
      {kQvFontWeight, 3, 0, 0, 0, 0, 0, {12, 8, 400, 0, 0, 0, -1, {}}},
      {kQvFontWeight, 9, 0, 0, 0, 0, 0, {12, 8, 0, 0, 0, 0, -1, {}}},
      {kQvFontSlant, 0, 2, 0, 0, 0, 0, {12, 8, 0, 1, 0, 0, -1, {}}},
      {kQvFontSlant, 0, 1, 0, 0, 0, 0, {12, 8, 0, 0, 0, 0, -1, {}}},
      {kQvFontPitch, 0, 0, 0, 2, 0, 0, {12, 8, 0, 0, 2, 0, -1, {}}},
      {kQvFontPitch, 0, 0, 0, 7, 0, 0, {12, 8, 0, 0, 0, 0, -1, {}}},
      {kQvFontCharset, 0, 0, 0, 0, 0, 204, {12, 8, 0, 0, 0, 0, 204, {}}},
  };
  for (const Case& c : cases) {
    QvFontRecord r{};
    r.mask = c.mask;
    r.weightClass = c.weightClass;
    r.slant = c.slant;
    r.height = c.height;
    r.pitch = c.pitch;
    r.averageWidthTenths = c.widthTenths;
    r.charset = c.charset;
    // The name is set in every row but no row has the name bit, so the expected face stays empty.
    std::strcpy(r.name, "Arial");
    TsFontSpecRec s = qvFontRequest(r);
    // Compares the whole structure, including every byte of the face, and not only the fields
    // printed on failure.
    EXPECT_EQ(std::memcmp(&s, &c.want, sizeof s), 0)
        << "mask " << c.mask << ": " << s.height << " " << s.width << " " << s.weight << " "
        << s.italic << " " << s.pitch << " " << s.charset;
  }
  // The name: copied with the mask, at most 32 bytes and always ended.
  QvFontRecord r{};
  r.mask = kQvFontName;
  // All 32 bytes are filled and no terminator is left, the longest name a record can hold. The
  // request must cut it to 31 characters.
  std::memset(r.name, 'x', sizeof r.name);
  TsFontSpecRec s = qvFontRequest(r);
  EXPECT_EQ(std::string(s.face), std::string(31, 'x'));
}

// Weights 500 and 300 both expect class 1, since only 400 and 700 are told apart. The sizes are
// the same in every row and check the factor of ten: height 16 gives 160 tenths, average width 7
// gives 70.
TEST(QvAttributes, FontWriteBack) {
  struct Case {
    std::int32_t weight, italic, pitch, weightClass, slant, pitchOut;
  } cases[] = {
      {400, 0, kTsPitchFixed, 3, 1, 1},
      {700, 1, kTsPitchVariable, 2, 2, 2},
      {500, 0, kTsPitchVariable, 1, 1, 2},
      {300, 0, kTsPitchVariable, 1, 1, 2},
  };
  for (const Case& c : cases) {
    TsFontDescription d{};
    d.height = 16;
    d.ascent = 13;
    d.aveCharWidth = 7;
    d.maxCharWidth = 14;
    d.weight = c.weight;
    d.italic = c.italic;
    d.pitch = c.pitch;
    std::strcpy(d.face, "Courier New");
    QvFontRecord r{};
    qvWriteBackFont(&r, d);
    EXPECT_STREQ(r.name, "Courier New");
    EXPECT_EQ(r.weightClass, c.weightClass) << c.weight;
    EXPECT_EQ(r.slant, c.slant);
    EXPECT_EQ(r.pitch, c.pitchOut);
    EXPECT_EQ(r.height, 16);
    EXPECT_EQ(r.heightTenths, 160);
    EXPECT_EQ(r.averageWidthTenths, 70);
    EXPECT_EQ(r.ascent, 13);
    EXPECT_EQ(r.maxWidthTenths, 140);
  }
}

// Runs from single mask bits to all bits together, then to a refused font and the conversions that
// change a value. The record bit 0x1 has no counterpart and must give an empty toolkit mask.
TEST(QvAttributes, GraphicPartAttributesToGCValues) {
  struct Case {
    std::uint32_t mask;
    std::uint32_t gcMask;
  } masks[] = {
      {kQvAttrForeground, kTsGCForeground},
      {kQvAttrBackground, kTsGCBackground},
      {kQvAttrThirdColor, kTsGCFillColor},
      {kQvAttrLineWidth, kTsGCLineWidth},
      {kQvAttrLineStyle, kTsGCLineStyle},
      {kQvAttrPattern, kTsGCFillStyle},
      {kQvAttrTextFlags, kTsGCValue8000},
      {kQvAttrFirstBoolean, kTsGCCapStyle},
      {kQvAttrSecondBoolean, kTsGCJoinStyle},
      {kQvAttrFont, kTsGCFontSet},
      {0x1, 0},
  };
  // A made-up address is enough, as the font pointer is only passed along and compared, never
  // followed.
  auto* font = reinterpret_cast<TsFontSetRec*>(0x40);
  // Values are chosen to show the conversions: 5 as a boolean must become 1, and the text flags
  // 0x1F must become 0x1E.
  QvGPartAttributes a{0, 0, 0x112233, 0x445566, 0x778899, 300, 2, 7, 5, 0, font, 0x1F};
  for (const Case& c : masks) {
    a.mask = c.mask;
    TsGCValues v{};
    EXPECT_EQ(qvGCValuesFromAttributes(a, true, &v), c.gcMask) << c.mask;
  }
  // 0x7FE holds the ten attribute bits from 0x2 to 0x400.
  a.mask = 0x7FE;
  TsGCValues v{};
  std::uint32_t m = qvGCValuesFromAttributes(a, true, &v);
  EXPECT_EQ(v.foreground, 0x112233u);
  EXPECT_EQ(v.background, 0x445566u);
  EXPECT_EQ(v.fillColor, 0x778899u);
  EXPECT_EQ(v.lineWidth, 300);
  EXPECT_EQ(v.lineStyle, 3);
  EXPECT_EQ(v.fillStyle, 7);
  EXPECT_EQ(v.value8000, 0x1E);
  EXPECT_EQ(v.capStyle, 1);
  EXPECT_EQ(v.joinStyle, 0);
  EXPECT_EQ(v.fontSet, font);
  // No font for other part types.
  EXPECT_EQ(qvGCValuesFromAttributes(a, false, &v), m & ~kTsGCFontSet);
  // Goes past the highest accepted type, so the gaps between 1, 11 and 12 are covered too.
  for (int type = 0; type < 20; ++type)
    EXPECT_EQ(qvPartTakesFont(type), type == 1 || type == 11 || type == 12) << type;
  // Single conversions.
  struct Conv {
    // The rows cover the edges: pattern 11 is kept while 12 and 255 fall to 0, text flags 0x2 and
    // 0x4 both give 0x4, and the unknown flag 0x20 vanishes.
    std::uint8_t lineStyle, pattern;
    std::uint16_t textFlags;
    std::int32_t style, fill, flags;
  } convs[] = {
      {1, 1, 0x1, 1, 1, 0x2}, {2, 11, 0x2, 3, 11, 0x4},   {3, 12, 0x4, 0, 0, 0x4},
      {0, 0, 0x8, 0, 0, 0x8}, {5, 255, 0x10, 0, 0, 0x10}, {1, 6, 0x20, 1, 6, 0},
  };
  for (const Conv& c : convs) {
    QvGPartAttributes b{kQvAttrLineStyle | kQvAttrPattern | kQvAttrTextFlags,
                        0,
                        0,
                        0,
                        0,
                        0,
                        c.lineStyle,
                        c.pattern,
                        0,
                        0,
                        nullptr,
                        c.textFlags};
    TsGCValues w{};
    qvGCValuesFromAttributes(b, true, &w);
    EXPECT_EQ(w.lineStyle, c.style);
    EXPECT_EQ(w.fillStyle, c.fill);
    EXPECT_EQ(w.value8000, c.flags);
  }
}

// The opposite direction, with values that do not fit the record: a line width over 16 bits, a
// pattern above 11 and a flag without counterpart.
TEST(QvAttributes, GCValuesToGraphicPartAttributes) {
  TsGCValues v{};
  v.foreground = 0x010203;
  v.background = 0x040506;
  v.fillColor = 0x070809;
  v.lineWidth = 0x12345;  // narrowed to 16 bits
  v.lineStyle = 1;
  v.fillStyle = 12;
  // 0x2 comes back as 0x1, the bits 0x4, 0x8 and 0x10 keep their places and 0x1 is dropped, which
  // makes 0x1D.
  v.value8000 = 0x2 | 0x4 | 0x8 | 0x10 | 0x1;
  v.capStyle = 3;
  v.joinStyle = 0;
  v.fontSet = reinterpret_cast<TsFontSetRec*>(0x80);
  QvGPartAttributes a{};
  // Starts with every bit set, so the expected 0x7FE also proves that old mask bits do not
  // survive.
  a.mask = 0xFFFFFFFF;
  std::uint32_t all = kTsGCForeground | kTsGCBackground | kTsGCFillColor | kTsGCLineWidth |
                      kTsGCLineStyle | kTsGCFillStyle | kTsGCValue8000 | kTsGCCapStyle |
                      kTsGCJoinStyle | kTsGCFontSet;
  qvAttributesFromGCValues(all, v, &a);
  EXPECT_EQ(a.mask, 0x7FEu);
  EXPECT_EQ(a.foreground, 0x010203);
  EXPECT_EQ(a.background, 0x040506);
  EXPECT_EQ(a.thirdColor, 0x070809);
  EXPECT_EQ(a.lineWidth, 0x2345);
  EXPECT_EQ(a.lineStyle, 2);
  EXPECT_EQ(a.pattern, 0);
  EXPECT_EQ(a.textFlags, 0x1D);
  EXPECT_EQ(a.firstBoolean, 1);
  EXPECT_EQ(a.secondBoolean, 0);
  EXPECT_EQ(a.font, v.fontSet);
  // The mask is rebuilt from scratch.
  qvAttributesFromGCValues(kTsGCBackground | kTsGCFunction, v, &a);
  EXPECT_EQ(a.mask, kQvAttrBackground);
  v.lineStyle = 3;
  v.fillStyle = 4;
  qvAttributesFromGCValues(kTsGCLineStyle | kTsGCFillStyle, v, &a);
  EXPECT_EQ(a.lineStyle, 0);
  EXPECT_EQ(a.pattern, 4);
}

// A graphics window and a part of the test's own: the part keeps the
// graphics context it is given and fills one it is asked for.
class AttrPart : public TsGPartRec {
 public:
  using TsGPartRec::TsGPartRec;
  // Replaces the mask as well as the values, so afterwards the part shows exactly which values the
  // last context carried. The counter tells whether the part was reached at all.
  void setGCValues(const TsGCRec* gc, TsGPartList*) override {
    mask = gc->getValues(&values);
    ++sets;
  }
  // Hands back the stored values under the stored mask, so what was set last is what
  // QvGetWindowAttributes reads.
  void getGCValues(TsGCRec* gc) override {
    TsGCValues& v = gc->edit(mask);
    v = values;
  }
  // The font bit is set from the start, so the first read in QvSetWindowAttributes finds a font to
  // report as the old one.
  std::uint32_t mask = kTsGCForeground | kTsGCFontSet | kTsGCLineStyle;
  TsGCValues values{};
  int sets = 0;
};
// The overrides do nothing because the test hands its parts to the functions directly and keeps
// none in the window. It is there so that the object counts as a graphics window.
class AttrWindow : public TsGWinWidgetRec, public TsGWinView {
 public:
  using TsGWinWidgetRec::TsGWinWidgetRec;
  AttrWindow(const AttrWindow&) = default;
  TS_OBJECT_CLONE(AttrWindow)
  void deleteAllParts() override {}
  void paint(void*, bool) override {}
  TsGPartRec* createPart(int, int, int, TsGPartRec*) override { return nullptr; }
  TsGPartRec* findPartAt(int, int) override { return nullptr; }
  void findPartsInRect(int, int, int, int, int, int*, int* count) override { *count = 0; }
  void deletePart(TsGPartRec*) override {}
  void ungroupPart(TsGPartRec*) override {}
  void setGroupMembers(TsGPartRec*, int, const int*) override {}
};
// The class record that tsCreateObject gets to build an AttrWindow, with the toolkit's
// graphics-window class as its superclass.
TsClassRecOf<AttrWindow, TsGWinWidgetClassRec> attrWindowClass(&tsGWinWidgetClassRec,
                                                               "AttrWindowClassRec", nullptr, 0);

// Sends one foreground and font change through the toolkit for each part type that takes a font
// and for one that does not, then reads the part back.
TEST(QvAttributes, PartAttributesThroughTheToolkit) {
  ASSERT_TRUE(TsToolkitStart());
  auto* oldFont = reinterpret_cast<TsFontSetRec*>(0x100);
  auto* newFont = reinterpret_cast<TsFontSetRec*>(0x200);
  TsObjectRec* window = tsCreateObject("g", &attrWindowClass, nullptr, nullptr, 0);
  struct Row {
    int type;
    bool fontJoins;
  };
  // Type 3 stands for the types without a changeable font: the foreground must still be applied
  // while the font stays out.
  for (Row r : {Row{1, true}, Row{11, true}, Row{12, true}, Row{3, false}}) {
    AttrPart part(7, r.type);
    part.values.fontSet = oldFont;
    part.values.lineStyle = 1;
    QvGPartAttributes a{
        kQvAttrForeground | kQvAttrFont, 0, 0x123456, 0, 0, 0, 0, 0, 0, 0, newFont, 0};
    // Both start as a non-null pointer, so the null expected for type 3 can only come from the
    // function clearing them.
    TsFontSetRec *before = oldFont, *after = oldFont;
    QvSetWindowAttributes(window, &part, &a, &before, &after);
    EXPECT_EQ(part.sets, 1);
    EXPECT_EQ(part.values.foreground, 0x123456u);
    EXPECT_EQ(before, r.fontJoins ? oldFont : nullptr) << r.type;
    EXPECT_EQ(after, r.fontJoins ? newFont : nullptr) << r.type;
    // The part took over the mask of the new context, so a clear bit here means the font was not
    // sent.
    EXPECT_EQ((part.mask & kTsGCFontSet) != 0, r.fontJoins) << r.type;

    QvGPartAttributes back{};
    QvGetWindowAttributes(window, &part, &back);
    EXPECT_EQ(back.foreground, 0x123456);
    // For type 3 the stored mask has lost its initial font bit, so no font is reported back.
    EXPECT_EQ((back.mask & kQvAttrFont) != 0, r.fontJoins) << r.type;
  }
  // Not a graphics window: the guard leaves the part alone.
  AttrPart part(8, 1);
  QvGPartAttributes a{kQvAttrForeground, 0, 1, 0, 0, 0, 0, 0, 0, 0, nullptr, 0};
  // A plain widget in place of a graphics window; the count of 0 below shows that the part is not
  // touched. The null font outputs are allowed as well.
  TsObjectRec* plain = tsCreateObject("w", &tsWidgetClassRec, nullptr, nullptr, 0);
  QvSetWindowAttributes(plain, &part, &a, nullptr, nullptr);
  EXPECT_EQ(part.sets, 0);
  plain->destroy();
  window->destroy();
}

// The value 77 marks outputs that were not written, which a refused event must leave alone.
TEST(QvAttributes, KeyEventInfo) {
  std::uint32_t key = 77, mods = 77;
  TsKeyReleasedEventRec up(nullptr, kTsShiftMask, 0x41);
  EXPECT_FALSE(QvGetKeyEventInfo(&up, &key, &mods));
  EXPECT_EQ(key, 77u);
  EXPECT_EQ(mods, 77u);
  TsButtonPressedEventRec press(nullptr, nullptr, 0, 0, 0, 0, 0, 1);
  EXPECT_FALSE(QvGetKeyEventInfo(&press, &key, &mods));
  struct Case {
    std::uint32_t mask, server;
  } cases[] = {{0, 0},
               {kTsShiftMask, 0x1000},
               {kTsControlMask, 0x2000},
               {kTsAltMask, 0x0800},
               {kTsShiftMask | kTsControlMask | kTsAltMask, 0x3800}};
  // Every modifier case runs through both accepted kinds of event, and the last one checks that
  // the bits add up: 0x1000, 0x2000 and 0x0800 make 0x3800.
  for (const Case& c : cases) {
    TsKeyPressedEventRec down(nullptr, c.mask, 0x2E);
    ASSERT_TRUE(QvGetKeyEventInfo(&down, &key, &mods));
    EXPECT_EQ(key, 0x2Eu);
    EXPECT_EQ(mods, c.server);
    TsCharEventRec ch(nullptr, c.mask, u'a');
    ASSERT_TRUE(QvGetKeyEventInfo(&ch, &key, &mods));
    // A character event reports key code 0; it is accepted all the same.
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(mods, c.server);
  }
}

namespace {
// At namespace scope because the hooks are plain function pointers, so their lambdas cannot
// capture. The mapping test counts from 0.
int g_hides = 0, g_stops = 0;
// A window system whose windows are tokens (nothing is drawn).
class TokenWindows : public TsWindowSystem {
 public:
  // Installed for the lifetime of the object and removed in the destructor, so a widget that uses
  // it has to be destroyed first.
  TokenWindows() { install(this); }
  ~TokenWindows() override { install(nullptr); }
  TokenWindows(const TokenWindows&) = delete;
  TokenWindows& operator=(const TokenWindows&) = delete;
  void* createWidgetWindow(TsWidgetRec*, void*, const std::u16string&, std::uint32_t, int, int, int,
                           int, int) override {
    // Any non-null address serves as the window handle, and a member's address stays valid as long
    // as the window system does.
    return &token_;
  }
  void show(void*, bool on) override { shown = on; }
  bool shown = false;

 private:
  int token_ = 0;
};
}  // namespace

// Follows one widget from unrealized to realized, with the counters showing when the logo hooks
// run. The order matters, since each count builds on the step before.
TEST(QvAttributes, MapAndUnmap) {
  ASSERT_TRUE(TsToolkitStart());
  TokenWindows windows;
  // Answers 1 on the first stop and 0 afterwards, like a timer that can be stopped once.
  QvLogoHooks hooks{[] { ++g_hides; }, [] { return ++g_stops == 1 ? 1 : 0; }};
  qvSetLogoHooks(&hooks);
  TsObjectRec* w = tsCreateObject("w", &tsWidgetClassRec, nullptr, nullptr, 0);
  auto* widget = static_cast<TsWidgetRec*>(w);
  // Unrealized: only the resource.
  QvUnmapWidget(widget);
  EXPECT_FALSE(widget->mappedWhenManaged);
  // Before realizing, mapping only notes the wish in mappedWhenManaged: the answer is 0 and the
  // logo stays.
  EXPECT_EQ(QvMapWidget(widget), 0);
  EXPECT_TRUE(widget->mappedWhenManaged);
  EXPECT_EQ(g_hides, 0);
  widget->topRealize();
  ASSERT_TRUE(widget->isRealized());
  EXPECT_EQ(QvMapWidget(widget), 1);  // the timer's stop answered 1
  EXPECT_TRUE(windows.shown);
  EXPECT_EQ(g_hides, 1);
  QvUnmapWidget(widget);
  EXPECT_FALSE(windows.shown);
  EXPECT_EQ(g_hides, 1);  // unmapping never shows the logo again
  // By now the timer has been stopped once, so mapping again has nothing to report.
  EXPECT_EQ(QvMapWidget(widget), 0);
  // Takes the hooks out again, so that widgets mapped later do not change the counters.
  qvSetLogoHooks(nullptr);
  w->destroy();
}

#ifdef _WIN32
#include <windows.h>
// Code -2 is index 0, which is COLOR_SCROLLBAR. The expected value is put together from the
// system's own colour, so the test holds under any colour scheme.
TEST(QvAttributes, SystemColoursOfTheSystem) {
  std::int32_t v = -2;
  QvResolveSysColor(&v);
  COLORREF c = GetSysColor(COLOR_SCROLLBAR);
  EXPECT_EQ(v, static_cast<std::int32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
}
#endif
