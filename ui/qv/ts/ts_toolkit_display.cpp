// The toolkit object's display, colour, graphics-context, font and image
// services: thin layers over the display record, the colour table, graphics
// contexts, font sets and images. Colours cross as 0xRRGGBB.
#include <cstring>

#include "ts_toolkit.h"

namespace {
// Gives the live record and not a copy, so the queries below follow when a later TsSetLocale call
// refreshes the display.
const TsDisplayValues& display() { return TsDisplay::instance().values(); }
TsColorTable& colors() { return TsColorTable::instance(); }
}  // namespace

// ---- Display values ----
int TsToolkit::maxDimension() { return display().maxGeometry; }
TsPixel TsToolkit::whitePixel() { return display().whitePixel; }
TsPixel TsToolkit::blackPixel() { return display().blackPixel; }
TsPixel TsToolkit::foregroundPixel() { return display().foreground; }
TsPixel TsToolkit::backgroundPixel() { return display().background; }
TsPixel TsToolkit::bottomShadowPixel() { return display().bottomShadowColor; }
TsPixel TsToolkit::topShadowPixel() { return display().topShadowColor; }
// A negative index (server data) counts from the end instead of reading
// before the table.
TsPixel TsToolkit::namedColorPixel(int index) { return TsDisplay::instance().colorByNumber(index); }
int TsToolkit::displayWidth() { return display().width; }
int TsToolkit::displayHeight() { return display().height; }
int TsToolkit::displayWidthMM() { return display().widthMM; }
int TsToolkit::displayHeightMM() { return display().heightMM; }
int TsToolkit::displayColorCount() { return display().numColors; }
TsFontSetRec* TsToolkit::defaultFontSet80() { return display().fixedFontSet80; }
TsFontSetRec* TsToolkit::defaultFontSet132() { return display().fixedFontSet132; }
void* TsToolkit::displayPrivateData() { return display().extra; }
// True for exactly two colours; any other count, even a smaller one, answers 0.
Boolean TsToolkit::isMonochrome() { return display().numColors == 2 ? 1 : 0; }
int TsToolkit::displayFixedCount() { return display().constant128; }
// The table is the run of fields that starts at black inside the display record, so the order of
// those fields in TsDisplayValues is part of what callers see. The pointer leads into the live
// record, and the entries may change with a refresh.
const TsPixel* TsToolkit::namedColorTable() { return &display().black; }
void TsToolkit::copyDisplayValues(TsDisplayValues* buffer) {
  // Copies the whole record byte by byte, so pointers in it, such as the font sets, still lead to
  // the same objects afterwards. A null buffer is ignored.
  if (buffer) std::memcpy(buffer, &display(), sizeof *buffer);
}

// ---- Colour table ----
TsPixel TsToolkit::allocColor(std::uint32_t rgb) { return colors().allocPixel(tsSwapRedBlue(rgb)); }
std::uint32_t TsToolkit::queryColor(TsPixel pixel) {
  return tsSwapRedBlue(colors().getColor(pixel));
}
TsPixel TsToolkit::topShadowColor(TsPixel pixel) { return colors().brighterPixel(pixel); }
TsPixel TsToolkit::bottomShadowColor(TsPixel pixel) { return colors().darkerPixel(pixel); }
Boolean TsToolkit::allocColorCell(TsPixel* pixel) { return colors().allocColorCell(pixel) ? 1 : 0; }
void TsToolkit::freeColorCell(TsPixel pixel) { colors().freeColorCell(pixel); }
// Here and in chooseColor the value reaches the table in the caller's order, without the swap
// allocColor makes.
void TsToolkit::storeColor(TsPixel pixel, std::uint32_t rgb) { colors().storeColor(pixel, rgb); }
std::uint32_t TsToolkit::chooseColor(std::uint32_t rgb) { return colors().chooseColor(rgb); }

// ---- Graphics contexts ----
TsGCRec* TsToolkit::createGC(std::uint32_t mask, const TsGCValues* values) {
  // The caller owns the context and gives it back through freeGC.
  return new TsGCRec(mask, values);
}
void TsToolkit::freeGC(TsGCRec* gc) { delete gc; }
// The setters share one pattern: edit is told by its mask which field is about to change and gives
// access to the values, and the field is then written. Mask and field have to match, or the
// context would note a change to the wrong one.
void TsToolkit::setGCFunction(TsGCRec* gc, std::int32_t v) { gc->edit(kTsGCFunction).function = v; }
void TsToolkit::setGCForeground(TsGCRec* gc, TsPixel p) {
  gc->edit(kTsGCForeground).foreground = p;
}
void TsToolkit::setGCFillColor(TsGCRec* gc, TsPixel p) { gc->edit(kTsGCFillColor).fillColor = p; }
void TsToolkit::setGCBackground(TsGCRec* gc, TsPixel p) {
  gc->edit(kTsGCBackground).background = p;
}
void TsToolkit::setGCLineAttributes(TsGCRec* gc, std::int32_t width, std::int32_t style,
                                    std::int32_t capStyle, std::int32_t joinStyle) {
  gc->setLineAttributes(width, style, capStyle, joinStyle);
}
void TsToolkit::setGCFillStyle(TsGCRec* gc, std::int32_t v) {
  gc->edit(kTsGCFillStyle).fillStyle = v;
}
void TsToolkit::setGCFillRule(TsGCRec* gc, std::int32_t v) { gc->edit(kTsGCFillRule).fillRule = v; }
void TsToolkit::setGCExtraValue(TsGCRec* gc, std::int32_t v) {
  gc->edit(kTsGCValue10000).value10000 = v;
}
void TsToolkit::setGCFirstPattern(TsGCRec* gc, std::int32_t v) {
  gc->edit(kTsGCPattern1).pattern1 = v;
}
void TsToolkit::setGCSecondPattern(TsGCRec* gc, std::int32_t v) {
  gc->edit(kTsGCPattern2).pattern2 = v;
}
void TsToolkit::setGCFurtherValues(TsGCRec* gc, std::int32_t first, std::int32_t second) {
  // Both fields are announced in one edit call, so the mask has to name both before either is
  // written.
  TsGCValues& v = gc->edit(kTsGCValue1000 | kTsGCValue2000);
  v.value1000 = first;
  v.value2000 = second;
}
void TsToolkit::setGCFontSet(TsGCRec* gc, TsFontSetRec* fontSet) {
  // The assignment carries the pointer, not the contents of the font set. The same goes for the
  // clip region below.
  gc->edit(kTsGCFontSet).fontSet = fontSet;
}
void TsToolkit::setGCClipRegion(TsGCRec* gc, void* region) {
  gc->edit(kTsGCClipRegion).clipRegion = region;
}
void TsToolkit::setGCClipOrigin(TsGCRec* gc, std::int32_t x, std::int32_t y) {
  TsGCValues& v = gc->edit(kTsGCClipX | kTsGCClipY);
  v.clipX = x;
  v.clipY = y;
}
void TsToolkit::getGCValues(TsGCRec* gc, std::uint32_t* mask, TsGCValues* values) {
  // Filled locally so that a caller may ask for the mask or the values alone and pass null for the
  // other. VALUES is overwritten as a whole, including fields whose bit is not in the mask.
  TsGCValues copy;
  std::uint32_t m = gc->getValues(&copy);
  if (mask) *mask = m;
  if (values) *values = copy;
}

// ---- Font sets ----
TsFontSetRec* TsToolkit::createFontSet(const TsFontSpecRec* spec) { return new TsFontSetRec(spec); }
void TsToolkit::freeFontSet(TsFontSetRec* fontSet) { delete fontSet; }
// The length argument has no effect: 3 and 6 give the same box for the same text, so a caller that
// wants part of a string measured has to pass that part terminated. The box starts at 0, 0; an
// extent of 40 by 16 gives 0, 0, 40, 16. Null text is measured as empty.
void TsToolkit::textExtents(TsFontSetRec* fontSet, const char* text, int, TsTextBox* box) {
  TsSize size{0, 0};
  fontSet->textExtent(text ? text : "", 0, &size);
  if (box) *box = TsTextBox{0, 0, size.cx, size.cy};
}
Boolean TsToolkit::chooseFont(TsFontSetRec* fontSet) { return fontSet->chooseFont() ? 1 : 0; }
TsFontDescription* TsToolkit::fontSetDescription(TsFontSetRec* fontSet) {
  // A separate copy on the heap, which the caller gives back through freeFontDescription. It does
  // not follow later changes to the font set.
  return new TsFontDescription(fontSet->description());
}
void TsToolkit::freeFontDescription(TsFontDescription* description) { delete description; }

// ---- Images ----
TsImageRec* TsToolkit::createImage(int width, int height, int bitsPerPixel,
                                   const unsigned char* data, Cardinal size, const TsPixel* colors,
                                   int colorCount, int transparent) {
  // The caller owns the image and ends it with destroyImage.
  return new TsImageRec(width, height, bitsPerPixel, data, size, colors, colorCount, transparent);
}
// This and the other NoOp image operations ignore their arguments, and those with a result answer
// 0. They need bodies because the operation list declares them.
int TsToolkit::getImageNoOp(TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal) { return 0; }
void TsToolkit::destroyImage(TsImageRec* image) { delete image; }
void TsToolkit::putImageNoOp(TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal,
                             TsArgVal, TsArgVal) {}
void TsToolkit::copyImageNoOp(TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal,
                              TsArgVal) {}
int TsToolkit::imageNoOp(TsArgVal, TsArgVal, TsArgVal, TsArgVal, TsArgVal) { return 0; }
// The coordinates are not checked at this level, here or in imageGetPixel, and IMAGE must not be
// null.
void TsToolkit::imagePutPixel(TsImageRec* image, int x, int y, TsPixel pixel) {
  image->setPixel(x, y, pixel);
}
TsPixel TsToolkit::imageGetPixel(TsImageRec* image, int x, int y) { return image->getPixel(x, y); }
