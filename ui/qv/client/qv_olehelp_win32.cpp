// The client's OLE helpers on Windows: the screen's pixels per inch, the
// system's multiply-divide, storages on global memory and the descriptor
// block.
#include <windows.h>

#include <ole2.h>

#include <cstring>
#include <string>

#include "qv_olehelp_win32.h"

namespace {

// Wraps the system calls for HIMETRIC conversion, in-memory storages and object descriptors. The
// conversions read the screen's resolution on each call, and the descriptor's bytes come from
// qvObjectDescriptorBytes and are then copied into global memory.
constexpr int kHimetricPerInch = 2540;

// Falls back to 96 on both axes when there is no screen device context, so MulDiv is not given a
// zero divisor for that reason.
void screenDpi(int* x, int* y) {
  HDC dc = GetDC(nullptr);
  *x = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  *y = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
}

}  // namespace

SIZE QvPixelsToHimetric(SIZE pixels) {
  int dx = 0, dy = 0;
  screenDpi(&dx, &dy);
  return {MulDiv(pixels.cx, kHimetricPerInch, dx), MulDiv(pixels.cy, kHimetricPerInch, dy)};
}

SIZE QvHimetricToPixels(SIZE himetric) {
  int dx = 0, dy = 0;
  screenDpi(&dx, &dy);
  return {MulDiv(dx, himetric.cx, kHimetricPerInch), MulDiv(dy, himetric.cy, kHimetricPerInch)};
}

IStorage* QvCreateMemoryStorage() {
  ILockBytes* bytes = nullptr;
  // TRUE makes the lock bytes free their global memory on the last release.
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes)) || !bytes) return nullptr;
  IStorage* storage = nullptr;
  const HRESULT hr = StgCreateDocfileOnILockBytes(
      bytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &storage);
  // The storage keeps its own reference: it then holds the only one.
  bytes->Release();
  // After a failure the release above has already freed the lock bytes and their memory.
  return SUCCEEDED(hr) ? storage : nullptr;
}

HGLOBAL QvCreateObjectDescriptor(REFCLSID classId, LONG cx, LONG cy, LONG x, LONG y,
                                 LPCWSTR fullUserTypeName, LPCWSTR sourceOfCopy) {
  std::uint8_t id[16];
  std::memcpy(id, &classId, sizeof id);
  std::u16string type, source;
  // wchar_t is a 16-bit unit on Windows, so the text can be read as UTF-16 unchanged.
  if (fullUserTypeName) type.assign(reinterpret_cast<const char16_t*>(fullUserTypeName));
  if (sourceOfCopy) source.assign(reinterpret_cast<const char16_t*>(sourceOfCopy));
  // A null name must stay null: a null source takes the type name, while an empty source stays
  // empty.
  const std::vector<std::uint8_t> bytes = qvObjectDescriptorBytes(
      id, cx, cy, x, y, fullUserTypeName ? &type : nullptr, sourceOfCopy ? &source : nullptr);
  if (bytes.empty()) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE, bytes.size());
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(block);
  // The block is returned unlocked, and freeing it is up to the receiver.
  return block;
}
