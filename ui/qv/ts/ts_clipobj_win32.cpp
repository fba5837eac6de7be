// The clipboard object on the Windows clipboard: text both ways as Unicode
// text, pictures from the clipboard as device-independent bits turned into
// one colour index per pixel and encoded as GIF. Every size read from
// another program's block is bounded by the block.
#include <windows.h>

#include <cstring>
#include <string>

#include "al_alloc.h"
#include "ds_gif.h"
#include "qv_dib.h"
#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_error.h"
#include "ts_eventsrc.h"
#include "xcscstring.h"

namespace {

const char kClass[] = "TsClipboardObjectRec";

// The clipboard calls need a real window here: after OpenClipboard with a null one, EmptyClipboard
// leaves the clipboard without an owner and SetClipboardData fails.
HWND owner() { return static_cast<HWND>(TsThreadSynchronizer::mainWindow()); }

// The largest picture the conversion takes (pixels), so that a picture of
// 65535 x 65535 from another program is refused before it is allocated.
constexpr std::uint64_t kMaxPixels = 1ull << 26;

// The DIB's bits: a packed block of header, colour table and bits.
struct Dib {
  std::vector<std::uint8_t> block;
  // Points into the block, so a pointer taken before the block is resized must be fetched again
  // afterwards.
  BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
};

// A device-independent copy of BITMAP at the depth its planes and bits
// give; false when the system gives none.
bool copyBitmap(HBITMAP bitmap, HPALETTE palette, Dib* dib) {
  BITMAP bm = {};
  if (!GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  // The depth comes out as 1, 4, 8 or 24. One plane of 32 bits gives 24, and four planes of 1 bit
  // give 4.
  const int depth = tsPictureDepth(bm.bmPlanes, bm.bmBitsPixel);
  const int entries = depth <= 8 ? (1 << depth) : 0;
  // Rows are padded to whole 32-bit words: 10 pixels at depth 24 are 240 bits, which round up to 8
  // words or 32 bytes. The 64-bit arithmetic keeps the products from wrapping.
  const std::uint64_t stride = ((std::uint64_t(bm.bmWidth) * depth + 31) / 32) * 4;
  const std::uint64_t bitsSize = stride * std::uint64_t(bm.bmHeight);
  if (std::uint64_t(bm.bmWidth) * std::uint64_t(bm.bmHeight) > kMaxPixels) return false;
  const std::size_t headerSize = sizeof(BITMAPINFOHEADER) + 4 * std::size_t(entries);
  dib->block.assign(headerSize, 0);
  BITMAPINFOHEADER* h = dib->header();
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = bm.bmWidth;
  h->biHeight = bm.bmHeight;
  h->biPlanes = 1;
  h->biBitCount = WORD(depth);
  h->biCompression = BI_RGB;
  h->biClrUsed = DWORD(entries);
  HDC dc = GetDC(owner());
  if (!dc) return false;
  HPALETTE old = nullptr;
  // A palette only matters where colours have to be matched to table entries, so depth 24 goes
  // without it.
  if (palette && depth < 16) {
    old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  // With no buffer for the bits, this call only fills in the header, above all biSizeImage. The
  // second call below fetches the rows and the colour table.
  bool ok = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), nullptr,
                      reinterpret_cast<BITMAPINFO*>(dib->block.data()), DIB_RGB_COLORS) != 0;
  if (ok) {
    h = dib->header();
    std::uint64_t image = h->biSizeImage ? h->biSizeImage : bitsSize;
    // The system's figure may enlarge the buffer but never shrink it below the size computed from
    // the stride.
    if (image < bitsSize) image = bitsSize;
    dib->block.resize(headerSize + std::size_t(image));
    // The resize may have moved the block, which leaves the earlier header pointer stale.
    h = dib->header();
    ok = GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), dib->block.data() + headerSize,
                   reinterpret_cast<BITMAPINFO*>(dib->block.data()), DIB_RGB_COLORS) != 0;
  }
  // The old palette goes back before the device context is released.
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(owner(), dc);
  return ok;
}

}  // namespace

void TsClipboardObjectRec::transferToWinClipboard() {
  // Any other format returns with action, format and error untouched.
  if (format != 3) return;
  if (!fieldData.data) {
    tsReport(0, kClass, "transferToWinClipboard", __FILE__, __LINE__,
             "Attribute DsNfieldData must contain a value");
    action = 0;
    format = 0;
    return;
  }
  if (!OpenClipboard(owner())) {
    error = kTsClipNotOpened;
    action = 0;
    format = 0;
    return;
  }
  // The text is read up to its NUL, not by its count, so it relies on the terminator that holdText
  // and setValues put after every held text.
  XcsCString text(static_cast<const char*>(fieldData.data));
  const std::u16string& wide = text.text();
  // The block is made before the clipboard is emptied: a refused
  // allocation leaves the user's clipboard as it was.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, (wide.size() + 1) * sizeof(char16_t));
  void* p = block ? GlobalLock(block) : nullptr;
  bool put = false;
  if (p) {
    std::memcpy(p, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    GlobalUnlock(block);
    // Once SetClipboardData succeeds the system owns the block, so it is freed below only when the
    // put failed.
    if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block)) put = true;
  }
  if (put) {
    discardText();
    error = kTsClipNone;
    size = 0;
  } else {
    if (block) GlobalFree(block);
    error = kTsClipNotOpened;  // the text stays held
  }
  CloseClipboard();
  // Clearing both fields lets setValues see the next request as a change, even when it repeats the
  // same action and format.
  action = 0;
  format = 0;
}

int TsClipboardObjectRec::transferFromWinClipboard() {
  if (!OpenClipboard(owner())) {
    error = kTsClipNotOpened;
    action = 0;
    format = 0;
    return error;
  }
  // The error starts as the answer for an empty clipboard, becomes kTsClipNoFormat when the
  // clipboard holds something, and turns to kTsClipOk only after a transfer has worked.
  error = kTsClipNone;
  if (CountClipboardFormats() > 0) error = kTsClipNoFormat;
  if (format == 3 && IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    // The handle stays the clipboard's: it is unlocked but not freed, and its text is copied out
    // before CloseClipboard.
    HANDLE handle = GetClipboardData(CF_UNICODETEXT);
    const char16_t* p = handle ? static_cast<const char16_t*>(GlobalLock(handle)) : nullptr;
    if (p) {
      // Bounded by the block: text without its NUL ends at the block's end.
      const std::size_t capacity = GlobalSize(handle) / sizeof(char16_t);
      std::size_t n = 0;
      while (n < capacity && p[n]) ++n;
      XcsCString text{std::u16string(p, n)};
      GlobalUnlock(handle);
      // Room for four bytes per UTF-16 unit and 8 spare, so 10 units get 48 bytes. The resize
      // below cuts the unused zeros off.
      std::string bytes(text.text().size() * 4 + 8, '\0');
      const int written = text.GetXcsString(bytes.data(), bytes.size());
      bytes.resize(written > 0 ? std::strlen(bytes.c_str()) : 0);
      // holdText lets go of the earlier text only when the new copy exists. If it fails, the old
      // text stays and the error remains kTsClipNoFormat.
      if (holdText(bytes.data(), bytes.size())) {
        size = static_cast<Cardinal>(bytes.size());
        error = kTsClipOk;
      }
    }
  } else if (format == 1 && IsClipboardFormatAvailable(CF_DIB)) {
    // The clipboard is already open here, so readPicture must neither open nor close it. The
    // system derives the CF_BITMAP it asks for from CF_DIB.
    readPicture(false);
  }
  CloseClipboard();
  action = 0;
  format = 0;
  return error;
}

void TsClipboardObjectRec::readPicture(bool open) {
  if (open && !OpenClipboard(owner())) {
    error = kTsClipNotOpened;
    return;
  }
  error = kTsClipNone;
  if (CountClipboardFormats() > 0) error = kTsClipNoFormat;
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  HPALETTE palette = IsClipboardFormatAvailable(CF_PALETTE)
                         ? static_cast<HPALETTE>(GetClipboardData(CF_PALETTE))
                         : nullptr;
  Dib dib;
  if (bitmap && copyBitmap(bitmap, palette, &dib)) {
    BITMAPINFOHEADER* h = dib.header();
    std::vector<std::uint8_t> reduced;
    const std::uint8_t* block = dib.block.data();
    std::size_t blockLength = dib.block.size();
    void* quantized = nullptr;
    int depth = h->biBitCount;
    bool usable = true;
    if (h->biCompression != BI_RGB) {
      usable = false;  // error stays -2
    } else if (depth == 24) {
      // tsDibToIndexed takes no depth above 8, so true-colour bits are first reduced to a packed
      // 8-bit picture. From here block and h point into that new memory.
      quantized = DibQuantize(block, blockLength);
      if (!quantized) {
        usable = false;
      } else {
        block = static_cast<const std::uint8_t*>(quantized);
        const auto* q = reinterpret_cast<const BITMAPINFOHEADER*>(block);
        const std::uint64_t stride = ((std::uint64_t(q->biWidth) * 8 + 31) / 32) * 4;
        const std::uint64_t entries = q->biClrUsed ? q->biClrUsed : 256;
        // DibQuantize returns only a pointer, so the length is worked out from the header. For 10
        // x 10 pixels, a 40-byte header and 256 colours it is 40 + 1024 + 12 * 10 = 1184.
        blockLength =
            std::size_t(q->biSize + 4 * entries +
                        stride * std::uint64_t(q->biHeight < 0 ? -q->biHeight : q->biHeight));
        h = const_cast<BITMAPINFOHEADER*>(q);
        depth = 8;
      }
    }
    if (usable) {
      // A biClrUsed of 0 stands for the full table, 256 entries at depth 8.
      const int entries = depth <= 8 ? int(h->biClrUsed ? h->biClrUsed : (1u << depth)) : 0;
      const std::size_t tableOffset = h->biSize;
      const std::size_t bitsOffset = tableOffset + 4 * std::size_t(entries);
      TsIndexedPicture picture;
      // Without this test, a table running past the block would make the unsigned subtraction wrap
      // to a huge length.
      int result = bitsOffset <= blockLength
                       ? tsDibToIndexed(block + bitsOffset, blockLength - bitsOffset, h->biWidth,
                                        h->biHeight, depth, 0, block + tableOffset, entries,
                                        &picture, kMaxPixels)
                       : kTsClipNoFormat;
      if (result != kTsClipOk) {
        error = result;
      } else {
        // A failed conversion has left the earlier picture in place. From here on it is gone, and
        // a failed encoding leaves the object with no picture and size 0.
        if (data.data) tsClipboardFree(data.data);
        data = {};
        size = 0;
        std::size_t bytes = 0;
        unsigned char* out = nullptr;
        if (tsGifBufferSize(picture.pixels.size(), picture.colours.size(), 0x7FFFFFF0u, &bytes))
          out = static_cast<unsigned char*>(tsClipboardAllocate(bytes));
        // Goes in as the buffer's capacity and comes back as the length of the GIF, which becomes
        // the picture's count.
        long length = long(bytes);
        if (out &&
            DsEncodeGif8(picture.pixels.data(), int(picture.colours.size()), picture.colours.data(),
                         picture.width, picture.height, out, &length) == 1) {
          data = {static_cast<std::uint32_t>(length), out};
          size = static_cast<Cardinal>(length);
          error = kTsClipOk;
        } else {
          tsClipboardFree(out);
          error = kTsClipNone;
        }
      }
    }
    // The indexed picture has its own pixels and colours, so the reduced block can go whatever the
    // outcome; block and h are dead after this.
    if (quantized) mal_free(quantized, "ui/qv/qv/dib");
  }
  if (open) CloseClipboard();
}
