// Pixmaps: one 8-bit indexed image made from colour indices with a
// colormap, or from GIF data, shown by drawn buttons, tool bars, message
// boxes and the image parts of graphics windows (the pixmap's where-used
// users). A pixmap is made again, or changed pixel by pixel, by lists of
// pixels or by rectangles; its users then get the new image, or are
// redrawn where it changed. GUI thread only.
#pragma once

#include <cstdint>

#include "dm_object.h"

struct DmObjectClassRec;
class TsImageRec;

// Transparency values beside a GIF's own transparent index.
constexpr std::int32_t DM_PIXMAP_OPAQUE = -1;
constexpr std::int32_t DM_PIXMAP_TRANSPARENT_BACKGROUND = -2;

// DsNdataType values.
enum : std::int32_t {
  DM_PIXMAP_INDEX8 = 1,
  DM_PIXMAP_PIXEL8 = 2,
  DM_PIXMAP_LIST8 = 3,
  DM_PIXMAP_GIF8 = 4,
  DM_PIXMAP_AREA8 = 5,
};

struct DmPixmapEntry : DmObjectEntry {
  std::uint16_t width, height;
  std::int32_t colormap;      // the colormap's id; 0 for a GIF image
  std::int32_t transparency;  // DM_PIXMAP_OPAQUE, DM_PIXMAP_TRANSPARENT_BACKGROUND or an index
  TsImageRec* image;
  void* raw;  // a block kept instead of an image (freed with the entry)
};

// The area a pixel change touched: x, y, width, height.
struct DmPixmapRect {
  std::int32_t x, y, width, height;
};

// Class procedures.
int DmCreatePixmap(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
int DmChangePixmap(DmProcessEntry* process, DmObjectEntry* entry);
int DmGetPixmap(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyPixmap(DmObjectEntry* entry);

// Makes the image from DATA (LENGTH bytes). Index8 needs DsNwidth and
// DsNheight above 0 (at most 65535) with at least width x height bytes, and
// DsNcolormap naming a colormap; a GIF must decode. On success the new
// image replaces the old one (the caller hands it to the users first); on
// failure a report and the pixmap stays as it was. 1 or 0.
int DmCreatePixmapFromIndex8(DmProcessEntry* process, DmPixmapEntry* pixmap,
                             const unsigned char* data, long length, TsImageRec** image);
int DmCreatePixmapFromGif8(DmProcessEntry* process, DmPixmapEntry* pixmap,
                           const unsigned char* data, long length, TsImageRec** image);

// Pixel changes with COLORS (COUNT pixels of a colormap): an index at or
// above COUNT leaves its pixel as it is. 1 on success, 0 (after a report
// where the cause is the request's) on failure. RECT gets the changed area.
int DmChangePixmapPixel8(DmPixmapEntry* pixmap, const std::uint32_t* colors, int count,
                         const unsigned char* data, long length);
int DmChangePixmapList8(DmPixmapEntry* pixmap, const std::uint32_t* colors, int count,
                        const unsigned char* data, long length, DmPixmapRect* rect);
int DmChangePixmapArea8(DmPixmapEntry* pixmap, const std::uint32_t* colors, int count,
                        const unsigned char* data, long length, DmPixmapRect* rect);

// The pixmap ID of PROCESS, or null.
DmPixmapEntry* DmFindPixmap(DmProcessEntry* process, std::int32_t id);

// Sets the class procedures and the image resolver of the attribute
// handlers.
void DmInstallPixmapProcs();
