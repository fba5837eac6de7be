// The display record: the screen's metrics, the display resources, the two
// fixed font sets of the character windows, and the answers the Color and
// FontSet converters get from the display.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ts_display.h"
#include "ts_error.h"
#include "ts_fontset.h"
#include "ts_object.h"

namespace {
// Null until instance() first runs and again after resetInstance(), so a reference taken from
// instance() must not be kept across a reset.
TsDisplay* g_display = nullptr;
// Null selects the platform's device. The pointer is only borrowed: nothing here deletes it, so
// whoever sets a device keeps it alive while it is in use.
TsGraphicsDevice* g_device = nullptr;

// The display's resources are kept like a class's, for the process.
class TsrmRegisterableResourceMap : public TsrmResourceMap, public TsRegisterable {};

// Each row ties a resource to a field of TsDisplayValues and gives its default as text. Colour
// rows need a String to Color conversion to fill a pixel field; font rows are strings on both
// sides, so "-12" stays text until fixedSet() hands it on.
TS_RESOURCES_BEGIN
#define TS_DISPLAY_COLOR(name, cls, field, text) \
  TS_RESOURCE(name, cls, TsN_Color, TsDisplayValues, field, TsN_String, text)
#define TS_DISPLAY_FONT(name, cls, field, text) \
  TS_RESOURCE(name, cls, TsN_String, TsDisplayValues, field, TsN_String, text)
const TsResource kDisplayResources[] = {
    TS_DISPLAY_COLOR(TsN_background, TsN_Background, background, "#c0c0c0"),
    TS_DISPLAY_COLOR(TsN_foreground, TsN_Foreground, foreground, "#000000"),
    TS_DISPLAY_COLOR(TsN_topShadowColor, TsN_TopShadowColor, topShadowColor, "#ffffff"),
    TS_DISPLAY_COLOR(TsN_bottomShadowColor, TsN_BottomShadowColor, bottomShadowColor, "#808080"),
    TS_DISPLAY_COLOR(TsN_black, TsN_Black, black, "#000000"),
    TS_DISPLAY_COLOR(TsN_red, TsN_Red, red, "#ff0000"),
    TS_DISPLAY_COLOR(TsN_green, TsN_Green, green, "#00ff00"),
    TS_DISPLAY_COLOR(TsN_yellow, TsN_Yellow, yellow, "#ffff00"),
    TS_DISPLAY_COLOR(TsN_blue, TsN_Blue, blue, "#0000ff"),
    TS_DISPLAY_COLOR(TsN_magenta, TsN_Magenta, magenta, "#ff00ff"),
    TS_DISPLAY_COLOR(TsN_cyan, TsN_Cyan, cyan, "#00ffff"),
    TS_DISPLAY_COLOR(TsN_white, TsN_White, white, "#ffffff"),
    TS_DISPLAY_COLOR(TsN_gray, TsN_Gray, gray, "#c0c0c0"),
    TS_DISPLAY_FONT(TsN_fontName80, TsN_FontName, fontName80, "Fixedsys"),
    TS_DISPLAY_FONT(TsN_fontWidth80, TsN_FontWidth, fontWidth80, "0"),
    TS_DISPLAY_FONT(TsN_fontHeight80, TsN_FontHeight, fontHeight80, "-12"),
    TS_DISPLAY_FONT(TsN_fontWeight80, TsN_FontWeight, fontWeight80, "normal"),
    TS_DISPLAY_FONT(TsN_fontItalic80, TsN_FontItalic, fontItalic80, "NO"),
    TS_DISPLAY_FONT(TsN_fontName132, TsN_FontName, fontName132, "Fixedsys"),
    TS_DISPLAY_FONT(TsN_fontWidth132, TsN_FontWidth, fontWidth132, "0"),
    TS_DISPLAY_FONT(TsN_fontHeight132, TsN_FontHeight, fontHeight132, "-12"),
    TS_DISPLAY_FONT(TsN_fontWeight132, TsN_FontWeight, fontWeight132, "normal"),
    TS_DISPLAY_FONT(TsN_fontItalic132, TsN_FontItalic, fontItalic132, "NO"),
};
#undef TS_DISPLAY_COLOR
#undef TS_DISPLAY_FONT
TS_RESOURCES_END
constexpr int kDisplayResourceCount = sizeof kDisplayResources / sizeof kDisplayResources[0];

// The map is built on the first call and never deleted, so it outlives resetInstance() and a later
// display record finds the same entries.
TsrmResourceMap& displayResources() {
  static TsrmRegisterableResourceMap* map = [] {
    auto* m = new TsrmRegisterableResourceMap;
    for (const TsResource& d : kDisplayResources) m->store(new TsrmResource(d));
    return m;
  }();
  return *map;
}

// The converters' view of the display.
bool hookColorsReady() { return TsDisplay::instance().initialized(); }
// Goes straight to the colour table and needs nothing from the display record, so it can answer
// while initialize() is still running.
bool hookAllocRgb(std::uint32_t rgb, TsPixel* pixel) {
  *pixel = TsColorTable::instance().allocColor(rgb);
  return true;
}
// Meaningful once hookColorsReady() answers true; before that the named pixels may still be zero.
TsPixel hookNamedPixel(int index) { return TsDisplay::instance().namedPixel(index); }
TsFontSetRec* hookDefaultFontSet(bool fixed) {
  return fixed ? TsFontSetRec::defaultFixed() : TsFontSetRec::defaultVariable();
}
// Only the address is passed on at installation, so the table has static storage. The entries are
// matched by position.
const TsrmDisplayHooks kHooks = {hookColorsReady, hookAllocRgb, hookNamedPixel, hookDefaultFontSet};

// All five parameters are strings, so the compiler will not notice a swapped pair: italic comes
// before weight here. The set is made with new and the caller receives the pointer.
TsFontSetRec* fixedSet(const char* face, const char* width, const char* height, const char* italic,
                       const char* weight) {
  TsFontSpecRec spec;
  tsMakeFontSpec(face, width, height, italic, weight, "fixed", &spec);
  return new TsFontSetRec(&spec, face);
}
}  // namespace

// 13 colours and 10 font strings; adding or dropping a row means changing this number too.
static_assert(kDisplayResourceCount == 23);

void tsInstallDisplayHooks() { TsrmSetDisplayHooks(&kHooks); }

// Looked up at each call, but a TsColorTable holds a reference to the device it was built over, so
// setting another device does not move an existing table to it.
TsGraphicsDevice& tsGraphicsDevice() { return g_device ? *g_device : tsPlatformGraphicsDevice(); }
void tsSetGraphicsDevice(TsGraphicsDevice* device) { g_device = device; }

// Creates the record and installs the hooks but reads nothing from the screen; initialize() is a
// separate step. The pointer is set before the hooks go in, so a hook that calls instance() finds
// this record.
TsDisplay& TsDisplay::instance() {
  if (!g_display) {
    g_display = new TsDisplay;
    tsInstallDisplayHooks();
  }
  return *g_display;
}

void TsDisplay::resetInstance() {
  delete g_display;
  g_display = nullptr;
}

TsDisplay::TsDisplay() = default;

// extra stays null unless something sets it, and free() accepts null; a value put there has to
// come from malloc().
TsDisplay::~TsDisplay() { std::free(values_.extra); }

bool TsDisplay::isStaticColor() {
  if (staticState_ < 0) {
    int capability = tsGraphicsDevice().paletteCapability();
    // After the report the code goes on: -1 is not 0, so the state is stored as 0 and later calls
    // neither ask the device nor report again.
    if (capability < 0)
      tsReport(0, "TsDisplay", "isStaticColor()", "display", __LINE__,
               "Failed to create a display DC");
    staticState_ = capability == 0 ? 1 : 0;
  }
  return staticState_ == 1;
}

// When the read fails the fields keep what they had: zeros on the first run, the last good metrics
// on a refresh.
void TsDisplay::readDevice() {
  TsDisplayValues& v = values_;
  TsDisplayMetrics m{};
  if (tsGraphicsDevice().readMetrics(&m)) {
    v.width = m.width;
    v.height = m.height;
    v.widthMM = m.widthMM;
    v.heightMM = m.heightMM;
    v.bitsPerPixel = m.bitsPerPixel;
    v.planes = m.planes;
    v.numColors = m.numColors;
    v.monochrome = m.numColors == 2;
  } else {
    tsReport(0, "TsDisplay", "initialize()", "display", __LINE__, "Failed to create a display DC");
  }
}

void TsDisplay::readSystemColors() {
  TsDisplayValues& v = values_;
  TsColorTable& table = TsColorTable::instance();
  v.background = table.systemColorPixel(kTsColorButtonFace);
  v.foreground = table.systemColorPixel(kTsColorButtonText);
  v.topShadowColor = table.systemColorPixel(kTsColorButtonHighlight);
  v.bottomShadowColor = table.systemColorPixel(kTsColorButtonShadow);
}

// The resources and the two fixed font sets are left as they are. The first branch returns at once
// because initialize() already does both reads.
void TsDisplay::refresh() {
  if (!initialized_) {
    initialize();
    return;
  }
  readDevice();
  readSystemColors();
}

void TsDisplay::initialize() {
  if (initialized_) return;
  TsDisplayValues& v = values_;
  readDevice();
  v.maxGeometry = INT32_MAX;
  TsColorTable& table = TsColorTable::instance();
  // allocPixel() takes 0x00BBGGRR, unlike allocColor(), which takes 0xRRGGBB; white and black read
  // the same either way.
  v.whitePixel = table.allocPixel(0x00FFFFFF);
  v.blackPixel = table.allocPixel(0);
  v.constant128 = 128;
  v.extra = nullptr;

  TsrmResourceMap& resources = displayResources();
  // The result is used without a null test because displayResources() stored an entry for every
  // row of this same table. Each entry writes its converted value into its own field of v.
  for (const TsResource& d : kDisplayResources)
    resources.lookup(tsQuark(d.name))->initializeValue(&v);

  // Has to follow the resource loop: until then the font strings are null.
  v.fixedFontSet80 =
      fixedSet(v.fontName80, v.fontWidth80, v.fontHeight80, v.fontItalic80, v.fontWeight80);
  v.fixedFontSet132 =
      fixedSet(v.fontName132, v.fontWidth132, v.fontHeight132, v.fontItalic132, v.fontWeight132);

  // Runs after the loop so that the system's button colours replace the table's defaults, such as
  // "#c0c0c0" for the background; the other nine colours keep their resource values.
  readSystemColors();
  // Set last, so hookColorsReady() answers false while the defaults are being converted and no
  // converter relies on a pixel not yet filled in.
  initialized_ = true;
}

TsPixel TsDisplay::namedPixel(int index) const {
  // The position in this array is the colour index. The assertion below checks the count only, so
  // a reordering would go unnoticed and give wrong colours.
  static constexpr TsPixel TsDisplayValues::*kNamed[] = {&TsDisplayValues::background,
                                                         &TsDisplayValues::foreground,
                                                         &TsDisplayValues::topShadowColor,
                                                         &TsDisplayValues::bottomShadowColor,
                                                         &TsDisplayValues::black,
                                                         &TsDisplayValues::red,
                                                         &TsDisplayValues::green,
                                                         &TsDisplayValues::yellow,
                                                         &TsDisplayValues::blue,
                                                         &TsDisplayValues::magenta,
                                                         &TsDisplayValues::cyan,
                                                         &TsDisplayValues::white,
                                                         &TsDisplayValues::gray};
  static_assert(sizeof kNamed / sizeof kNamed[0] == kTsColorNameCount);
  // An index outside the table gives black, not an error.
  if (index < 0 || index >= kTsColorNameCount) return values_.black;
  return values_.*kNamed[index];
}

// The offset 4 skips background, foreground and the two shadow colours. For example, 10 gives n =
// 1 and index 5, red; -1 leaves remainder -1, becomes 8 and gives index 12, gray.
TsPixel TsDisplay::colorByNumber(int number) const {
  int n = number % 9;
  if (n < 0) n += 9;
  return namedPixel(4 + n);
}
