// Graphic parts with text or a picture: text, image, group box and header.
#include <cstring>
#include <limits>

#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_gpart.h"

namespace {

// Positions are added in 64 bits and brought back through here, so a coordinate near the limit
// sticks there instead of changing sign.
std::int32_t saturate(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
// The distance from ORIGIN is scaled, so a part at ORIGIN stays put: with origin 100 and factor 2,
// 130 becomes 160.
std::int32_t scaled(std::int32_t v, int origin, double factor) {
  return tsGPartCoordinate((static_cast<double>(v) - origin) * factor + origin);
}
// Inside the box widened by 5, strictly.
bool nearBox(std::int64_t l, std::int64_t t, std::int64_t w, std::int64_t h, int x, int y) {
  // The 64-bit arguments keep the widened edges from overflowing. Even an empty box can be hit:
  // left 10 with width 0 takes x from 6 to 14.
  return l - 5 < x && x < l + w + 5 && t - 5 < y && y < t + h + 5;
}

TsPixel blackPixel() { return TsColorTable::instance().allocPixel(0); }

// A context of the drawing colours and the font set.
TsGCRec textContext(TsPixel foreground, TsPixel background, TsFontSetRec* font) {
  TsGCValues v{};
  v.foreground = foreground;
  v.background = background;
  // The fill follows the background, so passing one pixel for both colours gives a context that
  // blanks a rectangle.
  v.fillColor = background;
  v.fillStyle = 0;
  v.lineWidth = 1;
  v.fontSet = font;
  return TsGCRec(kTsGCForeground | kTsGCBackground | kTsGCFillColor | kTsGCFillStyle |
                     kTsGCLineWidth | kTsGCFontSet,
                 &v);
}

}  // namespace

// ---- Shared by the text kinds ----
TsCaptionGPartRec::TsCaptionGPartRec(int id, int type, TsObjectRec* owner)
    : TsGPartRec(id, type, owner), fontSet(TsFontSetRec::defaultVariable()) {
  // Starting colours only: a text part takes others through setGCValues(), and the group box
  // replaces them in its own constructor.
  foreground = background = blackPixel();
}

// The size is zeroed first, so a failed measurement leaves no old extent behind for the alignment
// sums.
bool TsCaptionGPartRec::measure() {
  textWidth = textHeight = 0;
  if (text.empty() || !fontSet) return false;
  TsSize size{0, 0};
  fontSet->textExtent(text.c_str(), 0, &size);
  textWidth = size.cx;
  textHeight = size.cy;
  return true;
}
std::int32_t TsCaptionGPartRec::ascent() const {
  return fontSet ? fontSet->description().ascent : 0;
}
std::int32_t TsCaptionGPartRec::descent() const {
  return fontSet ? fontSet->description().descent : 0;
}

// The values are copied without a look at the record's mask. To change one value, fill the record
// with getGCValues() first, or the others are replaced too.
void TsCaptionGPartRec::setGCValues(const TsGCRec* gc, TsGPartList* erase) {
  queueErase(erase);
  if (!gc) return;
  const TsGCValues& v = gc->values();
  if (takesColors()) {
    foreground = v.foreground;
    background = v.background;
  }
  fontSet = v.fontSet;
  textStyle = v.value8000;
  // A new font set changes the extent, so the text is measured again and measured() lets the kind
  // adjust its box. Without a font set the last size stays.
  if (!text.empty() && fontSet) {
    measure();
    measured();
  }
}
void TsCaptionGPartRec::getGCValues(TsGCRec* gc) {
  if (!gc) return;
  gc->edit(kTsGCForeground).foreground = foreground;
  gc->edit(kTsGCBackground).background = background;
  gc->edit(kTsGCFontSet).fontSet = fontSet;
  gc->edit(kTsGCValue8000).value8000 = textStyle;
}
// The pointer is into the part's own string and holds only until the text is next changed; an
// empty text answers null.
void TsCaptionGPartRec::getText(const char** out) {
  if (out) *out = text.empty() ? nullptr : text.c_str();
}
void TsCaptionGPartRec::getPosition(int* px, int* py) {
  if (px) *px = x;
  if (py) *py = y;
}
void TsCaptionGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  queueErase(erase);
  x = saturate(static_cast<std::int64_t>(x) + dx);
  y = saturate(static_cast<std::int64_t>(y) + dy);
}

// ---- Text ----
void TsTextGPartRec::setText(const char* value, TsGPartList* erase) {
  queueErase(erase);
  text = value ? value : "";
  // Without a font set the text is dropped as well, not kept for later. An automatic width falls
  // to 0, but a fixed one stays for the next text.
  if (!measure()) {
    text.clear();
    if (autoWidth) width = 0;
    height = 0;
    return;
  }
  measured();
}
// A fixed width survives a new text or font, while the height follows the font set.
void TsTextGPartRec::measured() {
  if (autoWidth) width = textWidth;
  height = textHeight;
}
void TsTextGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x = p[0].x;
  y = p[0].y;
  // A width equal to the present one keeps the mode, so handing back what getPoints() gave does
  // not fix an automatic width. With an automatic width of 40, passing 60 fixes it at 60, and
  // passing 0 later makes it automatic again. The height passed in is ignored.
  if (count < 2 || p[1].x == width) return;
  autoWidth = p[1].x == 0;
  width = autoWidth ? textWidth : p[1].x;
}
void TsTextGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  if (count) *count = 2;
  if (points) *points = points_;
}
void TsTextGPartRec::setAlignment(int value, TsGPartList* erase) {
  if (value == alignment) return;
  queueErase(erase);
  alignment = value;
}
// Only the position is scaled; the extent comes from the font set.
void TsTextGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
}
// Places the text within the part's width. With x 10, width 100 and text width 40 it starts at 40
// centred, 70 right and 10 left. A text wider than the part starts left of x unless it is left
// aligned.
std::int32_t TsTextGPartRec::textX() const {
  if (alignment == 0) return saturate(static_cast<std::int64_t>(x) + width / 2 - textWidth / 2);
  if (alignment == 2) return saturate(static_cast<std::int64_t>(x) + width - textWidth);
  return x;
}
// Answers the box of the text itself, not the width set for the part. Since y is the baseline, the
// top lies above it: y 50 with ascent 12 gives 38.
void TsTextGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                               std::int32_t* ph) {
  *px = textX();
  *py = saturate(static_cast<std::int64_t>(y) - ascent());
  *pw = textWidth;
  *ph = height;
}
bool TsTextGPartRec::hitTest(int px, int py) {
  if (!(flags & kTsPartSensitive)) return false;
  std::int32_t l, t, w, h;
  getBounds(&l, &t, &w, &h);
  return nearBox(l, t, w, h, px, py);
}
void TsTextGPartRec::draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel back, int mode) {
  if (!canvas || !fontSet || text.empty()) return;
  TsPixel fg = foreground, bg = background;
  // Mode 2 erases: the whole clip is filled, not just the text's bounds, and the drawing below
  // then runs in the background pixel. Reverse style is skipped, as both colours are the same.
  if (mode == 2) {
    TsGCRec fill = textContext(back, back, fontSet);
    canvas->fillRectangle(fill, &clip, clip.left, clip.top, clip.right - clip.left,
                          clip.bottom - clip.top);
    fg = bg = back;
  } else if (textStyle & kTsTextStyleReverse) {
    std::swap(fg, bg);
  }
  TsGCRec gc = textContext(fg, bg, fontSet);
  const std::int32_t xt = textX();
  canvas->drawString(gc, &clip, xt, y, text.c_str(), (textStyle & kTsTextStyleOpaque) != 0);
  // The second pass is not opaque, because its background would paint over part of the first.
  if (textStyle & kTsTextStyleBold) canvas->drawString(gc, &clip, xt + 1, y, text.c_str(), false);
  if (textStyle & kTsTextStyleUnderline) {
    // The line lies below the baseline by the descent: y 50 with descent 4 gives 54.
    const std::int32_t under = saturate(static_cast<std::int64_t>(y) + descent());
    canvas->drawLine(gc, &clip, xt, under, saturate(static_cast<std::int64_t>(xt) + width), under);
  }
}

// ---- Image ----
TsGPartRec* TsImageGPartRec::clone() const {
  auto* copy = new TsImageGPartRec(*this);
  copy->image = nullptr;  // a snapshot is only ever erased
  return copy;
}
// Only the position is taken; the size comes from setImage().
void TsImageGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x = p[0].x;
  y = p[0].y;
}
void TsImageGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  if (count) *count = 2;
  if (points) *points = points_;
}
// The part does not own the picture: the old one is not released here, and the new one must live
// until it is replaced or cleared.
void TsImageGPartRec::setImage(int w, int h, TsImageRec* picture, TsGPartList* erase) {
  queueErase(erase);
  width = w;
  height = h;
  image = picture;
}
void TsImageGPartRec::clearImage(TsGPartList* erase) { setImage(0, 0, nullptr, erase); }
void TsImageGPartRec::moveBy(int dx, int dy, TsGPartList* erase) {
  queueErase(erase);
  x = saturate(static_cast<std::int64_t>(x) + dx);
  y = saturate(static_cast<std::int64_t>(y) + dy);
}
// The picture keeps its size; only its position scales.
void TsImageGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
}
void TsImageGPartRec::getPosition(int* px, int* py) {
  if (px) *px = x;
  if (py) *py = y;
}
void TsImageGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                                std::int32_t* ph) {
  *px = x;
  *py = y;
  *pw = width;
  *ph = height;
}
bool TsImageGPartRec::hitTest(int px, int py) {
  return (flags & kTsPartSensitive) && nearBox(x, y, width, height, px, py);
}
void TsImageGPartRec::draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel back, int mode) {
  if (!canvas) return;
  // Both colours are the background, so in mode 2 the fill blanks the rectangle. No text is drawn,
  // so no font set is needed.
  TsGCRec gc = textContext(back, back, nullptr);
  if (mode == 2)
    canvas->fillRectangle(gc, &clip, x, y, width, height);
  else if (image)
    canvas->drawImage(gc, &clip, image, x, y, width, height, back);
}

// ---- Group box and header ----
TsGroupBoxGPartRec::TsGroupBoxGPartRec(int id, TsObjectRec* owner)
    : TsGroupBoxGPartRec(id, kTsGPartGroupBox, owner) {}
TsGroupBoxGPartRec::TsGroupBoxGPartRec(int id, int type, TsObjectRec* owner)
    : TsCaptionGPartRec(id, type, owner) {
  // Replaces the black set by the base. Since takesColors() is false here, setGCValues() leaves
  // these alone and draw() refreshes them.
  foreground = TsDisplay::instance().values().foreground;
  background = TsDisplay::instance().values().background;
}
void TsGroupBoxGPartRec::setText(const char* value, TsGPartList* erase) {
  queueErase(erase);
  text = value ? value : "";
  if (!measure()) text.clear();
  // Called even when nothing was measured, so that a header can shrink back to its bare line. The
  // group box's own version does nothing, and its frame keeps its size.
  measured();
}
void TsGroupBoxGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x = p[0].x;
  y = p[0].y;
  if (count < 2) return;
  width = p[1].x;
  height = p[1].y;
}
void TsGroupBoxGPartRec::getPoints(int* count, const TsPoint** points) {
  points_[0] = TsPoint{x, y};
  points_[1] = TsPoint{width, height};
  if (count) *count = 2;
  if (points) *points = points_;
}
// An unchanged value returns before the erase is queued, which saves a needless repaint.
void TsGroupBoxGPartRec::setAlignment(int value, TsGPartList* erase) {
  if (value == alignment) return;
  queueErase(erase);
  alignment = value;
}
void TsGroupBoxGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
  width = tsGPartCoordinate(width * fx);
  height = tsGPartCoordinate(height * fy);
}
void TsGroupBoxGPartRec::getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw,
                                   std::int32_t* ph) {
  *px = x;
  *py = y;
  *pw = width;
  *ph = height;
}
bool TsGroupBoxGPartRec::hitTest(int px, int py) {
  return (flags & kTsPartSensitive) && nearBox(x, y, width, height, px, py);
}
// With width 100 and text width 40 the caption starts at 30 centred, 55 right and 5 left; the last
// two keep 5 pixels from the edge.
std::int32_t TsGroupBoxGPartRec::captionOffset() const {
  if (alignment == 0) return width / 2 - textWidth / 2;
  if (alignment == 2) return saturate(static_cast<std::int64_t>(width) - textWidth - 5);
  return 5;
}
void TsGroupBoxGPartRec::draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel back, int mode) {
  // Without a font set not even the frame is drawn.
  if (!canvas || !fontSet) return;
  // The frame follows the display's colours as they are now.
  foreground = TsDisplay::instance().values().foreground;
  background = TsDisplay::instance().values().background;
  TsPixel fg = foreground, bg = background;
  // Erasing repeats the same drawing with both colours set to the background.
  if (mode == 2)
    fg = bg = back;
  else if (textStyle & kTsTextStyleReverse)
    std::swap(fg, bg);
  TsGCRec gc = textContext(fg, bg, fontSet);
  // The frame starts half a caption down, so its top edge runs through the middle of the text, and
  // it loses the same amount in height to keep the bottom in place. With y 20, height 100 and text
  // height 16 it starts at 28 and is 92 high, ending at 120 as before.
  const std::int32_t half = textHeight / 2;
  canvas->drawEtchedLine(gc, &clip, x, saturate(static_cast<std::int64_t>(y) + half), width,
                         saturate(static_cast<std::int64_t>(height) - half), etchedKind());
  if (text.empty()) return;
  const std::int32_t cx = saturate(static_cast<std::int64_t>(x) + captionOffset()),
                     cy = saturate(static_cast<std::int64_t>(y) + ascent());
  // Here y is the top of the caption, so the ascent is added to reach the baseline. Drawing it
  // opaque and after the frame covers the line behind the text.
  canvas->drawString(gc, &clip, cx, cy, text.c_str(), true);
  if (textStyle & kTsTextStyleBold) canvas->drawString(gc, &clip, cx + 1, cy, text.c_str(), false);
}

TsHeaderGPartRec::TsHeaderGPartRec(int id, TsObjectRec* owner)
    : TsGroupBoxGPartRec(id, kTsGPartHeader, owner) {
  height = 2;
}
// The caption alone decides the height, and 2 is what remains for the bare line. This is why
// setPoints() and scaleAbout() below leave the height alone.
void TsHeaderGPartRec::measured() { height = text.empty() ? 2 : textHeight; }
void TsHeaderGPartRec::setPoints(int count, const TsPoint* p, TsGPartList* erase) {
  queueErase(erase);
  if (count < 1 || !p) return;
  x = p[0].x;
  y = p[0].y;
  if (count >= 2) width = p[1].x;
}
void TsHeaderGPartRec::scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) {
  queueErase(erase);
  x = scaled(x, ox, fx);
  y = scaled(y, oy, fy);
  width = tsGPartCoordinate(width * fx);
}
// The caption is centred whatever the alignment, and setAlignment() is empty for this kind. The
// difference is halved once: width 100 and text width 41 give 29, where the group box's centring
// gives 30.
std::int32_t TsHeaderGPartRec::captionOffset() const {
  return saturate((static_cast<std::int64_t>(width) - textWidth) / 2);
}
