// Window attributes, colours and fonts for the display manager.
#include "qv_attributes.h"

#include <cstring>

#include "ts_binding.h"
#include "ts_widget.h"

// ---- Colours ----
void qvResolveSysColorWith(std::int32_t* value, std::uint32_t (*sysColor)(int)) {
  // Plain colours, the code -1 and anything below -22 return before sysColor is called, so the
  // index passed on stays within 0 to 20. A resolved colour is 0 or more, which makes a second
  // call on the same value harmless.
  if (*value > -2 || *value < -22) return;
  int index = -2 - *value;
  // The system's colour has blue in the high byte and red in the low one, so the two are swapped
  // and the top byte dropped: 0x00142010 becomes 0x102014.
  std::uint32_t bgr = sysColor(index);
  *value = static_cast<std::int32_t>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

// ---- Fonts ----
TsFontSpecRec qvFontRequest(const QvFontRecord& r) {
  // A field whose mask bit is clear keeps its default from this line, whatever the record holds in
  // it.
  TsFontSpecRec spec{12, 8, 0, 0, 0, 0, -1, {}};
  if (r.mask & kQvFontName) {
    // Copies as many bytes as the face holds, so the face must not be longer than the record's
    // 32-byte name. The last byte is then overwritten, since a name that fills its field brings no
    // terminator.
    std::memcpy(spec.face, r.name, sizeof spec.face);
    spec.face[sizeof spec.face - 1] = '\0';
  }
  if (r.mask & kQvFontWeight) {
    switch (r.weightClass) {
      case 1:
        spec.weight = 500;
        break;
      case 2:
        spec.weight = 700;
        break;
      case 3:
        spec.weight = 400;
        break;
      // An unknown class keeps weight 0, the same as a request without the weight bit.
      default:
        break;
    }
  }
  if (r.mask & kQvFontSlant) spec.italic = r.slant == 2 ? 1 : 0;
  bool height = r.mask & kQvFontHeight, width = r.mask & kQvFontAverageWidth;
  // Either bit drops both defaults: a height of 30 alone gives 30 by 0, not 30 by 8. With neither
  // bit the request stays 12 by 8.
  if (height || width) {
    spec.height = height ? r.height : 0;
    // 95 tenths give 104 / 10 = 10 and 1 tenth gives 1, while an exact 70 stays 7.
    spec.width = width ? (r.averageWidthTenths + 9) / 10 : 0;  // tenths, rounded up
  }
  if (r.mask & kQvFontPitch) spec.pitch = (r.pitch == 1 || r.pitch == 2) ? r.pitch : 0;
  if (r.mask & kQvFontCharset) spec.charset = r.charset;
  return spec;
}

// Overwrites the request fields with what the font set reports, so a later request from the same
// record starts from these values. The mask, the character set and the font pointer are left as
// they were.
void qvWriteBackFont(QvFontRecord* r, const TsFontDescription& d) {
  std::memset(r->name, 0, sizeof r->name);
  // One byte less than the field is copied, so the last zero from the memset always ends the name.
  std::memcpy(r->name, d.face, sizeof r->name - 1);
  // Only 400 and 700 have classes of their own; 300 and 500 both come back as class 1, so the
  // exact weight is not kept.
  r->weightClass = d.weight == 400 ? 3 : d.weight == 700 ? 2 : 1;
  r->slant = d.italic ? 2 : 1;
  r->height = d.height;
  r->heightTenths = d.height * 10;
  r->pitch = d.pitch == kTsPitchFixed ? 1 : 2;
  r->averageWidthTenths = d.aveCharWidth * 10;
  r->ascent = d.ascent;
  r->maxWidthTenths = d.maxCharWidth * 10;
}

// The record's font must be null or a font set the record owns, because it is deleted here. The
// new one belongs to the record until QvReleaseFont or the next call.
void QvCreateFont(QvFontRecord* r) {
  TsFontSpecRec spec = qvFontRequest(*r);
  delete r->font;
  r->font = new TsFontSetRec(&spec);
  qvWriteBackFont(r, r->font->description());
}

void QvUpdateFontAttributes(QvFontRecord* r) {
  if (r->font && r->font->chooseFont()) qvWriteBackFont(r, r->font->description());
}

// Clearing the pointer lets the record be released twice or given to QvCreateFont again.
void QvReleaseFont(QvFontRecord* r) {
  delete r->font;
  r->font = nullptr;
}

int QvTextWidth(TsFontSetRec* font, const char* text, int length) {
  return font && text ? font->textExtent(text, length, nullptr) : 0;
}

// ---- Graphic-part attributes ----
bool qvPartTakesFont(int partType) { return partType == 1 || partType == 11 || partType == 12; }

namespace {
// Used in both directions, so a pattern outside 1 to 11 turns into 0 whether it comes from the
// record or from the context.
std::int32_t patternOf(std::int32_t p) { return p >= 1 && p <= 11 ? p : 0; }
}  // namespace

// Writes only the values whose mask bit it sets; the rest of v is left alone, which is why the
// callers pass a zeroed structure.
std::uint32_t qvGCValuesFromAttributes(const QvGPartAttributes& a, bool fontAllowed,
                                       TsGCValues* v) {
  std::uint32_t mask = 0;
  if (a.mask & kQvAttrForeground) {
    mask |= kTsGCForeground;
    v->foreground = static_cast<TsPixel>(a.foreground);
  }
  if (a.mask & kQvAttrBackground) {
    mask |= kTsGCBackground;
    v->background = static_cast<TsPixel>(a.background);
  }
  if (a.mask & kQvAttrThirdColor) {
    mask |= kTsGCFillColor;
    v->fillColor = static_cast<TsPixel>(a.thirdColor);
  }
  if (a.mask & kQvAttrLineWidth) {
    mask |= kTsGCLineWidth;
    v->lineWidth = a.lineWidth;
  }
  if (a.mask & kQvAttrLineStyle) {
    mask |= kTsGCLineStyle;
    v->lineStyle = a.lineStyle == 1 ? 1 : a.lineStyle == 2 ? 3 : 0;
  }
  if (a.mask & kQvAttrPattern) {
    mask |= kTsGCFillStyle;
    v->fillStyle = patternOf(a.pattern);
  }
  if (a.mask & kQvAttrTextFlags) {
    mask |= kTsGCValue8000;
    std::int32_t f = 0;
    if (a.textFlags & 0x1) f |= 0x2;
    // Two record flags share one context flag, so qvAttributesFromGCValues can only give 0x4 back:
    // a record with 0x2 returns with 0x4.
    if (a.textFlags & (0x2 | 0x4)) f |= 0x4;
    if (a.textFlags & 0x8) f |= 0x8;
    if (a.textFlags & 0x10) f |= 0x10;
    v->value8000 = f;
  }
  if (a.mask & kQvAttrFirstBoolean) {
    mask |= kTsGCCapStyle;
    v->capStyle = a.firstBoolean ? 1 : 0;
  }
  if (a.mask & kQvAttrSecondBoolean) {
    mask |= kTsGCJoinStyle;
    v->joinStyle = a.secondBoolean ? 1 : 0;
  }
  // A refused font leaves its bit out of the mask too, so the part's own font is not replaced by a
  // null one.
  if ((a.mask & kQvAttrFont) && fontAllowed) {
    mask |= kTsGCFontSet;
    v->fontSet = a.font;
  }
  return mask;
}

// The mask is rebuilt from 0, but a field whose bit stays clear keeps its former content; readers
// must check the mask first.
void qvAttributesFromGCValues(std::uint32_t m, const TsGCValues& v, QvGPartAttributes* a) {
  a->mask = 0;
  if (m & kTsGCForeground) {
    a->mask |= kQvAttrForeground;
    a->foreground = static_cast<std::int32_t>(v.foreground);
  }
  if (m & kTsGCBackground) {
    a->mask |= kQvAttrBackground;
    a->background = static_cast<std::int32_t>(v.background);
  }
  if (m & kTsGCFillColor) {
    a->mask |= kQvAttrThirdColor;
    a->thirdColor = static_cast<std::int32_t>(v.fillColor);
  }
  if (m & kTsGCLineWidth) {
    a->mask |= kQvAttrLineWidth;
    // Narrowed to 16 bits: 0x12345 becomes 0x2345.
    a->lineWidth = static_cast<std::int16_t>(v.lineWidth);
  }
  if (m & kTsGCLineStyle) {
    a->mask |= kQvAttrLineStyle;
    a->lineStyle = v.lineStyle == 1 ? 2 : 0;
  }
  if (m & kTsGCFontSet) {
    a->mask |= kQvAttrFont;
    a->font = v.fontSet;
  }
  if (m & kTsGCFillStyle) {
    a->mask |= kQvAttrPattern;
    a->pattern = static_cast<std::uint8_t>(patternOf(v.fillStyle));
  }
  if (m & kTsGCValue8000) {
    a->mask |= kQvAttrTextFlags;
    std::uint16_t f = 0;
    if (v.value8000 & 0x2) f |= 0x1;
    if (v.value8000 & 0x4) f |= 0x4;
    if (v.value8000 & 0x8) f |= 0x8;
    if (v.value8000 & 0x10) f |= 0x10;
    a->textFlags = f;
  }
  if (m & kTsGCCapStyle) {
    a->mask |= kQvAttrFirstBoolean;
    a->firstBoolean = v.capStyle ? 1 : 0;
  }
  if (m & kTsGCJoinStyle) {
    a->mask |= kQvAttrSecondBoolean;
    a->secondBoolean = v.joinStyle ? 1 : 0;
  }
}

// ---- Key events ----
bool QvGetKeyEventInfo(const TsEventRec* e, std::uint32_t* key, std::uint32_t* modifiers) {
  // On a null event or another kind both outputs stay untouched, so the caller must look at the
  // answer before using them.
  if (!e || (e->kind != kTsKeyPressed && e->kind != kTsCharacter)) return false;
  *key = e->keyCode();
  std::uint32_t s = e->state(), m = 0;
  if (s & kTsShiftMask) m |= 0x1000;
  if (s & kTsControlMask) m |= 0x2000;
  if (s & kTsAltMask) m |= 0x0800;
  *modifiers = m;
  return true;
}

// ---- Graphic-part attributes through the toolkit ----
void QvSetWindowAttributes(TsObjectRec* window, TsGPartRec* part,
                           const QvGPartAttributes* attributes, TsFontSetRec** oldFont,
                           TsFontSetRec** newFont) {
  // Cleared before the null check, so the caller gets defined pointers on every path, even without
  // attributes.
  if (oldFont) *oldFont = nullptr;
  if (newFont) *newFont = nullptr;
  if (!attributes) return;
  bool fontAllowed = false;
  // The part's type is asked for only when the record carries a font.
  if ((attributes->mask & kQvAttrFont) && qvPartTakesFont(TsGPartType(window, part))) {
    fontAllowed = true;
    // The old font has to be read before TsGPartSetGC below replaces it, and out of the context
    // before that is freed.
    TsGCRec* current = TsCreateGC(0, nullptr);
    TsGPartGetGC(window, part, current);
    if (oldFont) *oldFont = current->values().fontSet;
    if (newFont) *newFont = attributes->font;
    TsFreeGC(current);
  }
  TsGCValues values{};
  std::uint32_t mask = qvGCValuesFromAttributes(*attributes, fontAllowed, &values);
  TsGCRec* gc = TsCreateGC(mask, &values);
  TsGPartSetGC(window, part, gc);
  TsFreeGC(gc);
}

void QvGetWindowAttributes(TsObjectRec* window, TsGPartRec* part, QvGPartAttributes* attributes) {
  if (!attributes) return;
  // An empty context is filled by the part, then taken apart into mask and values. The context is
  // only a carrier and is freed here.
  TsGCRec* gc = TsCreateGC(0, nullptr);
  TsGPartGetGC(window, part, gc);
  std::uint32_t mask = 0;
  TsGCValues values{};
  TsGetGCValues(gc, &mask, &values);
  qvAttributesFromGCValues(mask, values, attributes);
  TsFreeGC(gc);
}

// ---- Mapping ----
namespace {
// Static storage, since the toolkit is handed its address and the caller's QvLogoHooks may be gone
// by the time a widget maps.
TsMainWindowHooks g_logo{};
}

void qvSetLogoHooks(const QvLogoHooks* hooks) {
  if (!hooks) {
    TsSetMainWindowHooks(nullptr);
    return;
  }
  g_logo = TsMainWindowHooks{hooks->hide, hooks->stopTimer};
  TsSetMainWindowHooks(&g_logo);
}

int QvMapWidget(TsWidgetRec* w) { return TsMapWidget(w); }

void QvUnmapWidget(TsWidgetRec* w) { TsUnmapWidget(w); }
