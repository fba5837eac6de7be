// Bitmaps from the program's resources (Windows): a packed device-
// independent bitmap with the palette built from its colour table, drawn
// one to one or stretched into a device context. The logo window shows its
// pictures through it.
#pragma once

#include "fw.h"
#include "fw_gdi.h"
#include "qv_dib.h"

class QvCDib {
 public:
  QvCDib();
  ~QvCDib() { Free(); }
  QvCDib(const QvCDib&) = delete;
  QvCDib& operator=(const QvCDib&) = delete;

  // Loads the bitmap resource NAME (or MAKEINTRESOURCEW of a number) of
  // the resource module; bitmaps of 8 bits or fewer get their palette.
  // False when one is loaded already (it stays), or when the resource is
  // missing or its header cannot be read (the object stays empty).
  bool Load(const wchar_t* name);
  bool Load(UINT id) { return Load(MAKEINTRESOURCEW(id)); }
  // Forgets the bitmap and deletes its palette; nothing when none is loaded.
  void Free();
  // Draws the SOURCE rectangle of the bitmap (rows counted from the top)
  // into DESTINATION of DC: one to one when the sizes are equal, else
  // stretched. The drawing call's result; 0 when nothing is loaded.
  int Draw(HDC dc, const RECT& destination, const RECT& source);
  // Makes TARGET a new palette of the bitmap's colours (its old palette is
  // deleted); false when nothing is loaded or the bitmap has no palette.
  bool CopyPalette(fw::Palette& target) const;

  int Width() const { return loaded() ? info_.width : 0; }
  int Height() const { return loaded() ? info_.height : 0; }
  int BitsPerPixel() const { return loaded() ? info_.bitCount : -1; }
  long NumColors() const { return loaded() ? info_.colorCount : -1; }
  // The palette, or null (nothing loaded, or more than 8 bits per pixel).
  fw::Palette* GetPalette() { return palette_ ? &palette_ : nullptr; }
  const void* PixelStart() const { return loaded() ? resource_ + info_.pixelOffset : nullptr; }
  bool IsLoaded() const { return loaded(); }
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(resource_); }
  // The palette's entries as built at the load.
  const LOGPALETTE& logPalette() const {
    return *reinterpret_cast<const LOGPALETTE*>(&logPalette_);
  }

 private:
  bool loaded() const { return resource_ != nullptr; }

  struct {
    WORD palVersion, palNumEntries;
    PALETTEENTRY palPalEntry[256];
  } logPalette_;
  fw::Palette palette_;
  const unsigned char* resource_ = nullptr;
  QvDibInfo info_{};
};
