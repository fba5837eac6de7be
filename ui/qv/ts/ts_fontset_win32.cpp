// Font sets on Windows: fonts made with GDI, their metrics and face read on
// a device context compatible with the screen, text measured there, and the
// font dialog.
#include <windows.h>

#include <commdlg.h>

#include <cstring>

#include "ts_error.h"
#include "ts_fontset.h"
#include "ts_screendc_win32.h"
#include "xcscstring.h"

namespace {
// Makes one GDI font from a face specification, a LOGFONTW, the menu font or the font dialog,
// keeps it in font_ and measures text with it. Each successful creation ends in getMetrics, which
// refills description_; chooseFont later relies on the internal leading kept there. Calls that
// need the font select it into the measuring context and put the former object back before
// returning, because GDI must not be asked to delete a font that a context still holds.
void reportFont(const char* method, int line, const char* text) {
  tsReport(0, "TsFontSetRec", method, "fontset", line, text);
}

// XCS text as UTF-16 (empty for none).
std::u16string wideOf(const char* xcs) {
  XcsCString s;
  if (xcs && *xcs) s.SetXcsString(xcs);
  return s.text();
}

// The character set Windows reports for FONT on DC.
int charsetOf(HDC dc, HFONT font) {
  // GetTextCharset answers for the font now selected, which GDI may have matched to another face
  // or set than the one asked for.
  HGDIOBJ old = SelectObject(dc, font);
  int charset = GetTextCharset(dc);
  SelectObject(dc, old);
  return charset;
}
}  // namespace

TsFontSetRec::TsFontSetRec(const tagLOGFONTW* font) {
  // createFromLogFont overwrites lfCharSet in the structure it gets, so the caller's constant one
  // is copied first. The pointer is read here and must not be null.
  LOGFONTW copy = *font;
  createFromLogFont(&copy, "TsFontSetRec(LPLOGFONT) ");
}

TsFontSetRec::~TsFontSetRec() {
  if (font_) DeleteObject(static_cast<HFONT>(font_));
}

void TsFontSetRec::createFromSpec(const TsFontSpecRec& spec, const char* wholeFace) {
  int charset = spec.charset == -1 ? tsCurrentCharset() : spec.charset;
  BYTE pitchFamily = spec.pitch == kTsPitchFixed      ? FIXED_PITCH | FF_MODERN
                     : spec.pitch == kTsPitchVariable ? VARIABLE_PITCH
                                                      : DEFAULT_PITCH;
  // With fixed pitch these lines change nothing: FF_MODERN (0x30) already contains the bits of
  // FF_ROMAN (0x10) and FF_SWISS (0x20).
  if (spec.family == kTsFamilyRoman) pitchFamily |= FF_ROMAN;
  if (spec.family == kTsFamilySwiss) pitchFamily |= FF_SWISS;
  std::u16string face = wideOf(wholeFace ? wholeFace : spec.face);
  auto make = [&](const wchar_t* name) {
    return CreateFontW(spec.height, spec.width, 0, 0, spec.weight, spec.italic ? TRUE : FALSE,
                       FALSE, FALSE, static_cast<DWORD>(charset), OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchFamily, name);
  };
  HFONT font = make(face.empty() ? nullptr : reinterpret_cast<const wchar_t*>(face.c_str()));
  HDC dc = tsMeasuringDc();
  if (dc && (!font || charsetOf(dc, font) != charset)) {
    // Windows cannot give that face in the set: let pitch, family and the
    // character set choose.
    if (HFONT second = make(nullptr)) {
      // The second font replaces the first only when it really has the wanted set. Otherwise the
      // first stays, even with another set, and if it is null the failure is reported below.
      if (charsetOf(dc, second) == charset) {
        if (font) DeleteObject(font);
        font = second;
      } else {
        DeleteObject(second);
      }
    }
  }
  font_ = font;
  if (!font_) {
    reportFont("TsFontSetRec(TsFontSpecRec * )", __LINE__, "Failed to create a font");
    return;
  }
  getMetrics();
}

void TsFontSetRec::createFromLogFont(tagLOGFONTW* font, const char* method) {
  // The current character set wins over the one in the structure, including one picked in the font
  // dialog.
  font->lfCharSet = static_cast<BYTE>(tsCurrentCharset());
  HFONT made = CreateFontIndirectW(font);
  if (!made) {
    reportFont(method, __LINE__, "Failed to create a font");
    return;
  }
  // The old font goes only after the new one exists, so a failed creation leaves the set with its
  // former font and metrics.
  if (font_) DeleteObject(static_cast<HFONT>(font_));
  font_ = made;
  getMetrics();
}

bool TsFontSetRec::createFromMenuFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
  createFromLogFont(&metrics.lfMenuFont, "TsFontSetRec(LPLOGFONT) ");
  return true;
}

void TsFontSetRec::getMetrics() {
  // Cleared first, so that a failure leaves zeroes and not the numbers of an earlier font.
  description_ = TsFontDescription{};
  HDC dc = tsMeasuringDc();
  if (!dc || !font_) {
    reportFont("getMetrics()", __LINE__, "Failed to obtain text metrics");
    return;
  }
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font_));
  TEXTMETRICW tm;
  if (!GetTextMetricsW(dc, &tm)) {
    reportFont("getMetrics()", __LINE__, "Failed to obtain text metrics");
  } else {
    TsFontDescription& d = description_;
    d.height = tm.tmHeight;
    d.ascent = tm.tmAscent;
    d.descent = tm.tmDescent;
    d.internalLeading = tm.tmInternalLeading;
    d.externalLeading = tm.tmExternalLeading;
    d.aveCharWidth = tm.tmAveCharWidth;
    d.maxCharWidth = tm.tmMaxCharWidth;
    d.weight = tm.tmWeight;
    d.overhang = tm.tmOverhang;
    d.firstChar = tm.tmFirstChar;
    d.lastChar = tm.tmLastChar;
    d.defaultChar = tm.tmDefaultChar;
    d.breakChar = tm.tmBreakChar;
    d.italic = tm.tmItalic != 0;
    // The flag's bit set means variable pitch.
    d.pitch = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? kTsPitchVariable : kTsPitchFixed;
    // The high four bits hold the family, and whatever is not Swiss counts as Roman: 0x22 gives
    // 0x20, Swiss, while 0x31 gives 0x30, FF_MODERN, and ends as Roman.
    int family = tm.tmPitchAndFamily & 0xF0;
    d.family = family == FF_SWISS ? kTsFamilySwiss : kTsFamilyRoman;
  }
  wchar_t face[LF_FACESIZE] = {};
  if (GetTextFaceW(dc, LF_FACESIZE, face) == 0) {
    reportFont("getMetrics()", __LINE__, "Failed to obtain text face");
  } else {
    XcsCString wide(std::u16string(reinterpret_cast<const char16_t*>(face)));
    char xcs[32] = {};
    int result = wide.GetXcsString(xcs, sizeof xcs);
    // A result of -2 keeps the bytes already written; other negative results, or a failed
    // conversion, leave an empty face name.
    if (result < 0 && result != -2) xcs[0] = 0;
    if (wide.ConversionFailed()) xcs[0] = 0;
    std::memcpy(description_.face, xcs, sizeof xcs);
  }
  SelectObject(dc, old);
}

// The length argument is ignored: the text is measured up to its terminating zero. Without a
// context or font the extent stays 0 by 0.
int TsFontSetRec::textExtent(const char* text, int, TsSize* size) {
  std::u16string wide = wideOf(text);
  SIZE extent{0, 0};
  HDC dc = tsMeasuringDc();
  if (dc && font_) {
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font_));
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(wide.c_str()),
                          static_cast<int>(wide.size()), &extent);
    SelectObject(dc, old);
  }
  if (size) *size = TsSize{extent.cx, extent.cy};
  return extent.cx;
}

bool TsFontSetRec::chooseFont() {
  LOGFONTW font{};
  if (font_) GetObjectW(static_cast<HFONT>(font_), sizeof font, &font);
  // The dialog works with character heights.
  if (font.lfHeight > 0) font.lfHeight = description_.internalLeading - font.lfHeight;
  CHOOSEFONTW choose{};
  choose.lStructSize = sizeof choose;
  choose.lpLogFont = &font;
  choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  // False covers both a cancelled dialog and a failed one; the present font is untouched.
  if (!ChooseFontW(&choose)) return false;
  createFromLogFont(&font, "TsFontSetRec(LPLOGFONT) ");
  return true;
}
