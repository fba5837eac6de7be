// Font sets without a Windows screen: no font is made; a set keeps zero
// metrics and measures every text as zero wide.
#include "ts_error.h"
#include "ts_fontset.h"

TsFontSetRec::TsFontSetRec(const tagLOGFONTW*) {
  createFromLogFont(nullptr, "TsFontSetRec(LPLOGFONT) ");
}

TsFontSetRec::~TsFontSetRec() = default;

void TsFontSetRec::createFromSpec(const TsFontSpecRec&, const char*) {
  tsReport(0, "TsFontSetRec", "TsFontSetRec(TsFontSpecRec * )", "fontset", __LINE__,
           "Failed to create a font");
}

void TsFontSetRec::createFromLogFont(tagLOGFONTW*, const char* method) {
  tsReport(0, "TsFontSetRec", method, "fontset", __LINE__, "Failed to create a font");
}

bool TsFontSetRec::createFromMenuFont() { return false; }

void TsFontSetRec::getMetrics() {}

int TsFontSetRec::textExtent(const char*, int, TsSize* size) {
  if (size) *size = TsSize{0, 0};
  return 0;
}

bool TsFontSetRec::chooseFont() { return false; }
