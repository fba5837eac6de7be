// Images without a Windows screen: no bitmaps are made and nothing is drawn.
#include "ts_image.h"

TsImageRec::~TsImageRec() = default;

void* TsImageRec::createBitmap(const TsPixel* background) {
  if (background) substituteBackground(*background);
  return nullptr;
}

void TsImageRec::destroyBitmap(void*) {}

void TsImageRec::draw(void*, int, int, int, int, TsPixel background) {
  if (transparent_ < 0) substituteBackground(background);
}
