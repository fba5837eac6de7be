// Pixmaps over the toolkit's images.
#include "dm_pmap.h"

#include <algorithm>
#include <cstring>

#include "al_alloc.h"
#include "al_stream.h"
#include "dm_class.h"
#include "dm_cmap.h"
#include "dm_messages.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_gif.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_binding.h"
#include "ts_display.h"
#include "ts_image.h"
#include "ts_widget.h"

namespace {

// Builds, edits and destroys 8-bit indexed images and keeps the objects that show them in step.
// The class procedures at the end read the current request's attributes and take one of two paths.
// Index or GIF data is turned into a whole new image, which is swapped in and handed to the users
// before the old one is destroyed. Pixel, list and area data is written into the existing image
// through a colormap, and the users are then walked to expose it. The procedures must be installed
// before a pixmap is created, because the class table also gives the entry's size.
constexpr const char* kSource = "ui/lib/dm_1/dm_pmap";
constexpr int kGetObject = 25;
constexpr int kImagePart = 8;
// The largest image a GIF may unpack to: its index buffer is allocated
// whole, and a few bytes of LZW data can announce 65535 x 65535 pixels.
constexpr long long kMaxGifPixels = 64LL << 20;
// The changed rectangle of a list that set no pixel.
constexpr std::int32_t kNothingSet = 32765;

int pid(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// Checks the type before the downcast, so a null entry or one of another class gives null and
// callers need only one test.
DmPixmapEntry* pixmap_of(DmObjectEntry* e) {
  return e && e->type == DsCpixmap ? static_cast<DmPixmapEntry*>(e) : nullptr;
}

// VALUE is written even when the attribute is absent, and the return value alone tells whether it
// was there. Callers that have a default therefore read into a separate variable and copy it only
// on true.
bool request_int(int id, std::int32_t* value) {
  std::intptr_t v = 0;
  const bool present = DsGetAttribute(id, &v) != 0;
  *value = static_cast<std::int32_t>(v);
  return present;
}

void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// An absent background mode counts as opaque; only an explicit 1 asks for transparency.
bool transparent_background() {
  std::int32_t mode = 0;
  return request_int(DsNbackgroundMode, &mode) && mode == 1;
}

TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

// Redraws the whole of WIDGET's window.
void redisplay(TsObjectRec* widget) {
  // Only a realized widget has a window to invalidate.
  if (widget && widget->isRealized()) TsWindowSystem::instance().invalidate(widget->window());
}

// ---- The users ----

void update_user(DmWhereUsedLink* link, void* argument) {
  // Runs once for each where-used link after the pixmap already holds its new image and size, so
  // what is read here is the new state. The link's resource tells which part or attribute of the
  // user shows the pixmap.
  auto* pixmap = static_cast<DmPixmapEntry*>(argument);
  DmObjectEntry* user = link->user;
  switch (user ? user->type : 0) {
    case DsCgwindow: {
      TsObjectRec* window = widget_of(user);
      TsGPartRec* part = window ? TsGWinFindPart(window, link->resource) : nullptr;
      if (part) TsGPartSetImage(window, part, pixmap->width, pixmap->height, pixmap->image);
      return;
    }
    case DsCdrawnButton:
    case DsCtoolBar:
    case DsCmessageBox:
      // They hold the image itself: each gets the new one before the old
      // one goes.
      DmSetUserImage(user, link->resource, pixmap->image);
      return;
    default:
      DsReportError(kSource, __LINE__, "DmUpdatePixmapUser", 3, nullptr, "wrong user type/n");
      return;
  }
}

struct Exposure {
  DmPixmapEntry* pixmap;
  DmPixmapRect rect;
};

// Asks one user to repaint after pixels were changed in place. A graphics window gets just the
// changed rectangle, while the other classes are redrawn whole because no position of the image
// inside them is worked out here.
void expose_user(DmWhereUsedLink* link, void* argument) {
  const auto* x = static_cast<Exposure*>(argument);
  DmObjectEntry* user = link->user;
  switch (user ? user->type : 0) {
    case DsCgwindow: {
      TsObjectRec* window = widget_of(user);
      TsGPartRec* part = window ? TsGWinFindPart(window, link->resource) : nullptr;
      // The part may be gone or may not be an image part; neither has anything to repaint for this
      // pixmap.
      if (!part || TsGPartType(window, part) != kImagePart) return;
      int px = 0, py = 0;
      TsGPartOrigin(window, part, &px, &py);
      // The rectangle is in image coordinates and is moved by the part's origin. With the origin
      // at (100, 40), a rectangle at (5, 6) of 2 x 3 marks (105, 46), still 2 x 3.
      TsGWinAddUpdateArea(window, px + x->rect.x, py + x->rect.y, x->rect.width, x->rect.height);
      return;
    }
    case DsCdrawnButton:
    case DsCtoolBar:
    case DsCmessageBox:
      redisplay(widget_of(user));
      return;
    default:
      DsReportError(kSource, __LINE__, "DmExposePixmapUser", 3, nullptr, "Unknown pixmap user\n");
      return;
  }
}

// Takes IMAGE as the pixmap's, hands it to the users, then lets the old
// one go.
void replace_image(DmPixmapEntry* pm, TsImageRec* image) {
  // The order matters: the entry must point to the new image before the users are walked, since
  // they read it from there, and the old image must outlive the walk because users may still hold
  // it until they are given the new one.
  TsImageRec* old = pm->image;
  pm->image = image;
  DmForEachUserOfOwner(pm, update_user, pm);
  if (old) TsDestroyImage(old);
}

// Lets the attribute handlers turn an object into its image without knowing the pixmap entry. Null
// means either not a pixmap or a pixmap that has no image yet.
void* image_resolver(DmObjectEntry* e) {
  DmPixmapEntry* pm = pixmap_of(e);
  return pm ? pm->image : nullptr;
}

// Makes the image of DATA by DsNdataType.
int make_image(DmProcessEntry* p, DmPixmapEntry* pm, std::int32_t type, const unsigned char* data,
               long length) {
  // Any type other than index8 is decoded as a GIF, so callers must let only those two types
  // through. When making fails, the old image stays and no user is touched.
  TsImageRec* image = nullptr;
  const int ok = type == DM_PIXMAP_INDEX8 ? DmCreatePixmapFromIndex8(p, pm, data, length, &image)
                                          : DmCreatePixmapFromGif8(p, pm, data, length, &image);
  if (!ok) return 0;
  replace_image(pm, image);
  return 1;
}

bool request_data(const unsigned char** data, long* length) {
  const int index = DsFindRequestAttribute(DsNdata);
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  // Empty data is accepted even with a null pointer, so a true result does not promise a readable
  // byte; the users of the data must check the length first. A negative length, or a length
  // without a value, is refused.
  if (!a || a->length < 0 || (a->length > 0 && !a->value)) return false;
  *data = reinterpret_cast<const unsigned char*>(a->value);
  *length = a->length;
  return true;
}

}  // namespace

// ---- Making the image ----

int DmCreatePixmapFromIndex8(DmProcessEntry* p, DmPixmapEntry* pm, const unsigned char* data,
                             long length, TsImageRec** image) {
  std::int32_t width = 0, height = 0;
  const bool given = request_int(DsNwidth, &width) && request_int(DsNheight, &height);
  // Sizes the image cannot have, and data that does not cover it, are no
  // geometry the image can be made with.
  if (!given || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      static_cast<long long>(width) * height > length) {
    DmReportMessage(kSource, __LINE__, "DmCreatePixmapFromIndex8", 4, DM_NOGEOMETRY);
    return 0;
  }
  // The id stays 0 when the request names no colormap, and the lookup decides whether the request
  // fails.
  std::int32_t id = 0;
  request_int(DsNcolormap, &id);
  DmColormapEntry* c = DmFindColormap(p, id);
  if (!c) {
    DmReportMessage(kSource, __LINE__, "DmCreatePixmapFromIndex8", 4, DM_NOCOLORMAP);
    return 0;
  }
  const std::int32_t transparency =
      transparent_background() ? DM_PIXMAP_TRANSPARENT_BACKGROUND : DM_PIXMAP_OPAQUE;
  const auto size = static_cast<Cardinal>(static_cast<long long>(width) * height);
  // Only width x height bytes are passed on, so surplus data is ignored: a 4 x 3 image takes the
  // first 12 bytes even if 20 were sent.
  TsImageRec* made = TsCreateImage(width, height, 8, data, size, c->pixels, c->count, transparency);
  if (!made) return 0;
  // The entry is changed only once the image exists, so each failure above leaves size, colormap
  // and transparency matching the old image.
  pm->width = static_cast<std::uint16_t>(width);
  pm->height = static_cast<std::uint16_t>(height);
  pm->colormap = id;
  pm->transparency = transparency;
  *image = made;
  return 1;
}

int DmCreatePixmapFromGif8(DmProcessEntry*, DmPixmapEntry* pm, const unsigned char* data,
                           long length, TsImageRec** image) {
  auto corrupt = [] {
    DmReportMessage(kSource, __LINE__, "DmCreatePixmapFromGif8", 3, DM_WRONGGIF);
    return 0;
  };
  // The header is read first, so that the size can be checked before memory for the indices is
  // allocated.
  int colours = 0, width = 0, height = 0;
  if (!data || !DsGifInfo(data, length, &colours, &width, &height)) return corrupt();
  const long long pixels = static_cast<long long>(width) * height;
  // The limit itself is allowed: 8192 x 8192 is exactly 64 Mi pixels and passes, while 8193 x 8192
  // is refused although both sides are below 65535.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || pixels > kMaxGifPixels)
    return corrupt();
  // Both colour arrays have 256 slots, so the count is held to that before it bounds the loop
  // below.
  colours = std::clamp(colours, 0, 256);
  std::uint32_t table[256] = {};
  TsPixel cells[256] = {};
  unsigned char* indices = static_cast<unsigned char*>(mal_malloc(
      static_cast<long>(pixels), "ui/lib/dm_1/dm_pmap@gif", MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!indices) return corrupt();
  int transparent = -1;
  const int ok =
      DsDecodeGif(data, length, 0, table, 256, indices, static_cast<long>(pixels), &transparent);
  TsImageRec* made = nullptr;
  std::int32_t transparency = DM_PIXMAP_OPAQUE;
  // Colours are allocated only after a successful decode, so corrupt data takes none from the
  // colour table.
  if (ok) {
    TsColorTable& t = TsColorTable::instance();
    for (int i = 0; i < colours; ++i) cells[i] = t.allocColor(table[i] & 0xFFFFFF);
    // A transparent index found in the GIF wins over the request's background mode. An index of 5
    // is stored as 5; without one, the mode chooses between the two negative values, which cannot
    // clash with an index.
    transparency = transparent >= 0           ? transparent
                   : transparent_background() ? DM_PIXMAP_TRANSPARENT_BACKGROUND
                                              : DM_PIXMAP_OPAQUE;
    made = TsCreateImage(width, height, 8, indices, static_cast<Cardinal>(pixels), cells, colours,
                         transparency);
  }
  // Freed before the results are tested, so that the failure returns below do not leak the buffer.
  mal_free(indices, "ui/lib/dm_1/dm_pmap@gif");
  if (!ok) return corrupt();
  if (!made) return 0;
  pm->width = static_cast<std::uint16_t>(width);
  pm->height = static_cast<std::uint16_t>(height);
  // The cells came from the GIF's own table, so no colormap is remembered. A later pixel change on
  // this pixmap must name one in its request.
  pm->colormap = 0;
  pm->transparency = transparency;
  *image = made;
  return 1;
}

// ---- Changing pixels ----

int DmChangePixmapPixel8(DmPixmapEntry* pm, const std::uint32_t* colors, int count,
                         const unsigned char* data, long length) {
  std::int32_t x = 0, y = 0;
  if (!request_int(DsNx, &x) || !request_int(DsNy, &y)) {
    DmReportMessage(kSource, __LINE__, "DmChangePixmapPixel8", 4, DM_NOGEOMETRY);
    return 0;
  }
  // A point outside the image fails without a report. This check also keeps an image of no size
  // from being written to.
  if (x < 0 || y < 0 || x >= pm->width || y >= pm->height) return 0;
  if (length <= 0) return 1;
  // Only the first byte counts. Empty data and an index beyond the colormap both leave the pixel
  // alone and still succeed.
  const unsigned index = data[0];
  if (static_cast<int>(index) < count) TsImagePutPixel(pm->image, x, y, colors[index]);
  return 1;
}

int DmChangePixmapList8(DmPixmapEntry* pm, const std::uint32_t* colors, int count,
                        const unsigned char* data, long length, DmPixmapRect* rect) {
  std::int32_t least_x = kNothingSet, least_y = kNothingSet;
  // Each entry takes five bytes: x and y as two bytes each, high byte first, then the colour
  // index. The bytes 1, 2, 0, 5, 7 set pixel (258, 5) to colour 7. The division drops an
  // incomplete entry at the end.
  const long entries = length / 5;
  for (long k = 0; k < entries; ++k) {
    const unsigned char* e = data + k * 5;
    const int x = e[0] << 8 | e[1];
    const int y = e[2] << 8 | e[3];
    const unsigned index = e[4];
    // A bad entry is skipped on its own and the rest of the list is still applied. The coordinates
    // are built from unsigned bytes, so only the upper bounds need a test.
    if (x >= pm->width || y >= pm->height || static_cast<int>(index) >= count) continue;
    TsImagePutPixel(pm->image, x, y, colors[index]);
    least_x = std::min(least_x, x);
    least_y = std::min(least_y, y);
  }
  *rect = {least_x, least_y, 1, 1};
  return 1;
}

int DmChangePixmapArea8(DmPixmapEntry* pm, const std::uint32_t* colors, int count,
                        const unsigned char* data, long length, DmPixmapRect* rect) {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  if (!request_int(DsNx, &x) || !request_int(DsNy, &y) || !request_int(DsNwidth, &width) ||
      !request_int(DsNheight, &height)) {
    DmReportMessage(kSource, __LINE__, "DmChangePixmapArea8", 4, DM_NOGEOMETRY);
    return 0;
  }
  // In 64 bits, so that x + width cannot wrap round into the image.
  if (x < 0 || y < 0 || width < 0 || height < 0 || static_cast<long long>(x) + width > pm->width ||
      static_cast<long long>(y) + height > pm->height)
    return 0;
  // Indices are read row by row with no padding between rows. Data shorter than the rectangle ends
  // both loops early and leaves the remaining pixels as they were; an index beyond the colormap
  // uses up its byte but sets nothing.
  long at = 0;
  for (std::int32_t row = 0; row < height && at < length; ++row)
    for (std::int32_t column = 0; column < width && at < length; ++column) {
      const unsigned index = data[at++];
      if (static_cast<int>(index) < count)
        TsImagePutPixel(pm->image, x + column, y + row, colors[index]);
    }
  *rect = {x, y, width, height};
  return 1;
}

// ---- Class procedures ----

int DmCreatePixmap(DmProcessEntry* p, std::int32_t object, const DmObjectClassRec*) {
  // The value is not used further; only the presence of a parent is required.
  std::intptr_t display = 0;
  if (!DsGetAttribute(DsNparent, &display)) {
    DmReportMessage(kSource, __LINE__, "DmCreatePixmap", 4, DM_NODISP, 0);
    return 0;
  }
  DmObjectRef* ref = DmCreateObjectRef(p, object, DsCpixmap, nullptr, nullptr, nullptr);
  DmPixmapEntry* pm = ref ? pixmap_of(ref->entry) : nullptr;
  if (!pm) return 0;
  // Entries start zero-filled, and a transparency of 0 would mean that colour index 0 is
  // transparent.
  pm->transparency = DM_PIXMAP_OPAQUE;
  std::int32_t type = DM_PIXMAP_INDEX8;
  if (std::int32_t t = 0; request_int(DsNdataType, &t)) type = t;
  const unsigned char* data = nullptr;
  long length = 0;
  // The result is deliberately not passed on: without usable data the pixmap still exists, with no
  // image, and a later change request can supply one.
  if ((type == DM_PIXMAP_INDEX8 || type == DM_PIXMAP_GIF8) && request_data(&data, &length))
    make_image(p, pm, type, data, length);
  return 1;
}

int DmChangePixmap(DmProcessEntry* p, DmObjectEntry* e) {
  DmPixmapEntry* pm = pixmap_of(e);
  const unsigned char* data = nullptr;
  long length = 0;
  if (!pm || !request_data(&data, &length)) return 0;
  std::int32_t type = DM_PIXMAP_INDEX8;
  if (std::int32_t t = 0; request_int(DsNdataType, &t)) type = t;
  // The whole-image types return from here, since they need no existing image; the pixel types go
  // on to the colormap and image checks.
  switch (type) {
    case DM_PIXMAP_INDEX8:
    case DM_PIXMAP_GIF8:
      return make_image(p, pm, type, data, length);
    case DM_PIXMAP_PIXEL8:
    case DM_PIXMAP_LIST8:
    case DM_PIXMAP_AREA8:
      break;
    default:
      return 0;
  }
  // The colormap the image was made with is the default. One named in the request serves this
  // change only and is not stored in the entry.
  std::int32_t id = pm->colormap;
  if (std::int32_t given = 0; request_int(DsNcolormap, &given)) id = given;
  DmColormapEntry* c = id ? DmFindColormap(p, id) : nullptr;
  if (!c) {
    DmReportMessage(kSource, __LINE__, "DmChangePixmap", 4, DM_NOCOLORMAP);
    return 0;
  }
  if (!pm->image) {
    DmReportMessage(kSource, __LINE__, "DmChangePixmap", 4, DM_NOIMAGE);
    return 0;
  }
  Exposure x{pm, {0, 0, 0, 0}};
  const int ok = type == DM_PIXMAP_PIXEL8
                     ? DmChangePixmapPixel8(pm, c->pixels, c->count, data, length)
                 : type == DM_PIXMAP_LIST8
                     ? DmChangePixmapList8(pm, c->pixels, c->count, data, length, &x.rect)
                     : DmChangePixmapArea8(pm, c->pixels, c->count, data, length, &x.rect);
  // Users are exposed only after a successful change, and they keep the same image pointer because
  // the pixels were altered in place.
  if (ok) DmForEachUserOfOwner(pm, expose_user, &x);
  return ok;
}

int DmGetPixmap(DmProcessEntry* p, DmObjectEntry* e) {
  DmPixmapEntry* pm = pixmap_of(e);
  if (!pm) return 0;
  DsBeginReply(kGetObject, pid(p), e->id);
  // The reply carries only the attributes that the request asked for.
  if (DsFindRequestAttribute(DsNobjectType) >= 0) DsSetAttribute(DsNobjectType, DsCpixmap);
  if (DsFindRequestAttribute(DsNwidth) >= 0) DsSetAttribute(DsNwidth, pm->width);
  if (DsFindRequestAttribute(DsNheight) >= 0) DsSetAttribute(DsNheight, pm->height);
  // Both a GIF's transparent index and the transparent background are reported as 1, so the caller
  // cannot tell them apart.
  if (DsFindRequestAttribute(DsNbackgroundMode) >= 0)
    DsSetAttribute(DsNbackgroundMode, pm->transparency != DM_PIXMAP_OPAQUE ? 1 : 0);
  DsSendReply();
  flush();
  return 1;
}

void DmDestroyPixmap(DmObjectEntry* e) {
  DmPixmapEntry* pm = pixmap_of(e);
  if (!pm) return;
  // Frees what the entry owns but not the entry itself. The pointers are cleared so that a second
  // call finds nothing to free.
  if (pm->image) TsDestroyImage(pm->image);
  pm->image = nullptr;
  if (pm->raw) mal_free(pm->raw, "ui/lib/dm_1/dm_pmap@raw");
  pm->raw = nullptr;
}

DmPixmapEntry* DmFindPixmap(DmProcessEntry* p, std::int32_t id) {
  // An id that belongs to an object of another class gives null, just like an unknown one.
  return p ? pixmap_of(DmFindObject(p, id)) : nullptr;
}

void DmInstallPixmapProcs() {
  DmObjectClassRec& r = DmObjectClassTable[DsCpixmap];
  // Object creation allocates the entry at this size, so it must cover the pixmap's own fields as
  // well as the common ones.
  r.record_size = sizeof(DmPixmapEntry);
  r.create = DmCreatePixmap;
  r.change = DmChangePixmap;
  r.get = DmGetPixmap;
  r.destroy = DmDestroyPixmap;
  DmSetImageResolver(image_resolver);
}
