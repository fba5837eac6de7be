// Images on Windows: device-dependent bitmaps made from the description,
// opaque and transparent drawing.
#include <windows.h>

#include "ts_display.h"
#include "ts_error.h"
#include "ts_image.h"
#include "ts_screendc_win32.h"

namespace {
UINT usage(const TsImageRec& image) {
  return image.staticColors() ? DIB_RGB_COLORS : DIB_PAL_COLORS;
}
const BITMAPINFO* infoOf(const TsImageRec& image) {
  return static_cast<const BITMAPINFO*>(image.info());
}
}  // namespace

TsImageRec::~TsImageRec() {
  if (mask_) DeleteObject(static_cast<HBITMAP>(mask_));
}

void* TsImageRec::createBitmap(const TsPixel* background) {
  if (empty()) return nullptr;
  TsScreenDc screen;
  HDC dc = screen.get();
  if (!dc) {
    tsReport(0, "TsImageRec", "createBitmap", "image", __LINE__, "Failed to create a display DC");
    return nullptr;
  }
  TsColorTable::instance().selectForDrawing(dc);
  if (background) substituteBackground(*background);
  HBITMAP bitmap = CreateDIBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER*>(info()), CBM_INIT,
                                  pixels().data(), infoOf(*this), usage(*this));
  if (!bitmap) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, "TsImageRec", "createBitmap", "image", __LINE__);
    e << "::CreateDIBitmap failed with error " << static_cast<unsigned long>(GetLastError());
    e.flush();
  }
  return bitmap;
}

void TsImageRec::destroyBitmap(void* bitmap) {
  if (bitmap) DeleteObject(static_cast<HBITMAP>(bitmap));
}

void TsImageRec::draw(void* target, int x, int y, int width, int height, TsPixel background) {
  if (empty() || width <= 0 || height <= 0) return;
  HDC dc = static_cast<HDC>(target);
  // On a palette display the table holds indexes of the client's palette:
  // it must be the target's, whoever paints.
  TsColorTable& colors = TsColorTable::instance();
  colors.selectForDrawing(dc);
  if (transparent_ >= 0) {
    HBITMAP image = static_cast<HBITMAP>(createBitmap(nullptr));
    if (!image) return;
    HDC imageDc = CreateCompatibleDC(dc);
    HGDIOBJ oldImage = SelectObject(imageDc, image);
    // The transparent colour is named by its palette index below: the
    // memory context needs the same palette to find it.
    HPALETTE shared = static_ ? nullptr : static_cast<HPALETTE>(colors.palette());
    HPALETTE oldPalette = shared ? SelectPalette(imageDc, shared, FALSE) : nullptr;
    if (!mask_) {
      // Transparent pixels 1, all others 0.
      HBITMAP mask = CreateBitmap(width_, height_, 1, 1, nullptr);
      HDC maskDc = CreateCompatibleDC(dc);
      HGDIOBJ oldMask = SelectObject(maskDc, mask);
      TsPixel key = colorOfIndex(transparent_);
      SetBkColor(imageDc, static_ ? key : PALETTEINDEX(key & 0xFFFF));
      BitBlt(maskDc, 0, 0, width_, height_, imageDc, 0, 0, SRCCOPY);
      SelectObject(maskDc, oldMask);
      DeleteDC(maskDc);
      mask_ = mask;
    }
    HBITMAP work = mask_ ? CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(dc, PLANES)),
                                        static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL)), nullptr)
                         : nullptr;
    if (!work) {
      // No memory for the mask or the target's copy: nothing is drawn.
      if (oldPalette) SelectPalette(imageDc, oldPalette, FALSE);
      SelectObject(imageDc, oldImage);
      DeleteDC(imageDc);
      DeleteObject(image);
      return;
    }
    HDC maskDc = CreateCompatibleDC(dc);
    HGDIOBJ oldMask = SelectObject(maskDc, static_cast<HBITMAP>(mask_));
    // The target's pixels under the image, combined off screen.
    HDC workDc = CreateCompatibleDC(dc);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    BitBlt(workDc, 0, 0, width, height, dc, x, y, SRCCOPY);
    // The mask's 1 bits become white and its 0 bits black on the target.
    SetBkColor(workDc, RGB(255, 255, 255));
    SetTextColor(workDc, RGB(0, 0, 0));
    StretchBlt(workDc, 0, 0, width, height, imageDc, 0, 0, width_, height_, SRCINVERT);
    StretchBlt(workDc, 0, 0, width, height, maskDc, 0, 0, width_, height_, SRCAND);
    StretchBlt(workDc, 0, 0, width, height, imageDc, 0, 0, width_, height_, SRCINVERT);
    BitBlt(dc, x, y, width, height, workDc, 0, 0, SRCCOPY);
    SelectObject(workDc, oldWork);
    DeleteDC(workDc);
    DeleteObject(work);
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);
    if (oldPalette) SelectPalette(imageDc, oldPalette, FALSE);
    SelectObject(imageDc, oldImage);
    DeleteDC(imageDc);
    DeleteObject(image);
    return;
  }
  substituteBackground(background);
  if (width == width_ && height == height_)
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0, 0,
                      static_cast<UINT>(height_), pixels().data(), infoOf(*this), usage(*this));
  else
    StretchDIBits(dc, x, y, width, height, 0, 0, width_, height_, pixels().data(), infoOf(*this),
                  usage(*this), SRCCOPY);
}
