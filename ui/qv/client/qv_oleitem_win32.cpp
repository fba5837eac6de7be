// The OLE client item: native bytes in and out, data by format, change
// notifications to the site part.
#include "qv_oleitem_win32.h"

#include <cstring>
#include <limits>

#include "ts_binding.h"
#include "ts_error.h"
#include "ts_toolkit.h"

namespace {

// Moves an embedded object's data between the program and OLE. Native bytes are loaded by opening
// a storage over a memory copy and read back by saving the object into that storage and copying
// the memory out; other formats go through the object's IDataObject. Data handed to the caller
// lies in toolkit memory, whereas data given to OLE lies in global memory. Change notifications
// reach the site part as callbacks and repaints.
constexpr int kSetDataLine = 183;

// A copy of LENGTH bytes in new movable global memory; null when it cannot
// be allocated.
HGLOBAL globalCopy(const void* bytes, std::size_t length, UINT flags) {
  // A movable block of 0 bytes would be a discarded one that cannot be locked, so at least 1 byte
  // is requested.
  HGLOBAL h = GlobalAlloc(flags, length ? length : 1);
  if (!h) return nullptr;
  if (length) {
    void* p = GlobalLock(h);
    if (!p) {
      GlobalFree(h);
      return nullptr;
    }
    std::memcpy(p, bytes, length);
    GlobalUnlock(h);
  }
  return h;
}

// The toolkit's block with a copy of LENGTH bytes (null when none could be
// allocated or the toolkit is not there).
void* toolkitCopy(const void* bytes, std::size_t length) {
  // The toolkit's size type may be narrower than size_t, and a longer length would be cut by the
  // cast.
  if (!TsToolkitExists() || length > std::numeric_limits<Cardinal>::max()) return nullptr;
  void* p = TsAllocate(static_cast<Cardinal>(length));
  if (p && length) std::memcpy(p, bytes, length);
  return p;
}

}  // namespace

// The index counts from 0: 0 gives CF_TEXT, 7 \"Rich Text Format\" and 14 \"FileName\". Anything
// outside 0 to 14 gives \"Native\".
CLIPFORMAT QvCOleClientItem::FormatFromIndex(long index) {
  static const wchar_t* const kRegistered[] = {
      L"Rich Text Format", L"Embed Source",           L"Embedded Object", L"Link Source",
      L"Object Descriptor", L"Link Source Descriptor", L"OwnerLink",       L"FileName"};
  switch (index + 1) {
    case 1: return CF_TEXT;
    case 2: return CF_BITMAP;
    case 3: return CF_METAFILEPICT;
    case 4: return CF_DIB;
    case 5: return CF_WAVE;
    case 6: return CF_UNICODETEXT;
    case 7: return CF_ENHMETAFILE;
    default: break;
  }
  const long n = index + 1;
  const wchar_t* name = n >= 8 && n <= 15 ? kRegistered[n - 8] : L"Native";
  // Registering a name again returns the same format number, so no result needs to be stored.
  return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name));
}

HRESULT QvCOleClientItem::LoadNative(const void* bytes, std::size_t length) {
  if (!bytes && length) return E_POINTER;
  HGLOBAL memory = globalCopy(bytes, length, GMEM_SHARE | GMEM_MOVEABLE);
  if (!memory) return E_OUTOFMEMORY;
  ILockBytes* lockBytes = nullptr;
  // With TRUE the lock bytes own the memory once this succeeds, so the block is freed by hand only
  // in the failure branch.
  HRESULT hr = CreateILockBytesOnHGlobal(memory, TRUE, &lockBytes);
  if (FAILED(hr)) {
    GlobalFree(memory);
    return hr;
  }
  IStorage* storage = nullptr;
  hr = StgOpenStorageOnILockBytes(lockBytes, nullptr,
                                  STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                  nullptr, 0, &storage);
  if (FAILED(hr)) {
    // Bytes that are no storage: nothing is kept.
    lockBytes->Release();
    return hr;
  }
  return loadFromStorage(lockBytes, storage);
}

// Starts the object's server if needed before asking for the interface. The caller must release
// the result; null means no object or no such interface.
IDataObject* QvCOleClientItem::dataObject() {
  if (!object()) return nullptr;
  OleRun(object());
  IDataObject* data = nullptr;
  if (FAILED(object()->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))))
    return nullptr;
  return data;
}

bool QvCOleClientItem::SetData(long format, const void* bytes, std::size_t length) {
  if (!bytes && length) return false;
  // Formats 1 to 15 become indexes 0 to 14, and others become -1, which selects \"Native\".
  const CLIPFORMAT cf = FormatFromIndex(format >= 1 && format <= 15 ? format - 1 : -1);
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = globalCopy(bytes, length, GMEM_MOVEABLE);
  if (!medium.hGlobal) return false;
  // Remains the reported error when there is no data object.
  HRESULT hr = E_NOINTERFACE;
  if (IDataObject* data = dataObject()) {
    FORMATETC fe{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // FALSE leaves the medium with this method, so the release below is right whether or not the
    // call succeeded.
    hr = data->SetData(&fe, &medium, FALSE);
    data->Release();
  }
  ReleaseStgMedium(&medium);
  if (FAILED(hr)) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, "TsOleClientRec", "setData(long, TsPointer, long)", "qvcoleclientitem",
                 kSetDataLine);
    e << "pIDataObject->SetData failed, error = " << static_cast<long>(hr);
    e.flush();
    return false;
  }
  return true;
}

bool QvCOleClientItem::GetData(long format, void** out, std::size_t* length) {
  // Cleared first, so the early failures below leave null and 0 behind.
  if (out) *out = nullptr;
  if (length) *length = 0;
  if (!object()) return false;
  // Format 0 asks for the native bytes, meaning the whole storage rather than a rendering of the
  // object.
  if (format == 0) {
    if (!storage() || !lockBytes()) return false;
    IPersistStorage* persist = nullptr;
    if (SUCCEEDED(object()->QueryInterface(IID_IPersistStorage,
                                           reinterpret_cast<void**>(&persist)))) {
      HRESULT hr = S_OK;
      if (persist->IsDirty() == S_OK) {
        hr = OleSave(persist, storage(), TRUE);
        // Ends the state that saving puts the object in, in which it may not write to its storage;
        // it is called even when the save failed.
        persist->SaveCompleted(nullptr);
      }
      persist->Release();
      if (FAILED(hr)) return false;
    }
    // The commit writes pending changes through to the lock bytes; the size and the bytes are read
    // only afterwards.
    if (FAILED(storage()->Commit(STGC_DEFAULT))) return false;
    STATSTG stat{};
    if (FAILED(lockBytes()->Stat(&stat, STATFLAG_NONAME))) return false;
    if (stat.cbSize.QuadPart > std::numeric_limits<ULONG>::max()) return false;
    const ULONG size = static_cast<ULONG>(stat.cbSize.QuadPart);
    if (length) *length = size;
    if (out) {
      HGLOBAL h = nullptr;
      // The handle still belongs to the lock bytes, so it is unlocked after the copy but not
      // freed.
      if (FAILED(GetHGlobalFromILockBytes(lockBytes(), &h))) return false;
      const void* p = GlobalLock(h);
      if (!p) return false;
      *out = toolkitCopy(p, size);
      GlobalUnlock(h);
      if (!*out) return false;
    }
    // The failing returns above leave before this, so a failed save does not clear the flag.
    setModified(false);
    return true;
  }
  IDataObject* data = dataObject();
  if (!data) return false;
  FORMATETC fe{FormatFromIndex(format - 1), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  bool ok = false;
  STGMEDIUM medium{};
  if (data->QueryGetData(&fe) == S_OK && SUCCEEDED(data->GetData(&fe, &medium))) {
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
      // GlobalSize gives the size of the allocated block, which can be larger than the data put
      // into it.
      const std::size_t size = GlobalSize(medium.hGlobal);
      if (length) *length = size;
      ok = true;
      if (out) {
        const void* p = GlobalLock(medium.hGlobal);
        *out = p ? toolkitCopy(p, size) : nullptr;
        if (p) GlobalUnlock(medium.hGlobal);
        // When the caller wants the bytes, a failed lock or copy turns the result back to false.
        ok = *out != nullptr;
      }
    }
    ReleaseStgMedium(&medium);
  }
  data->Release();
  return ok;
}

// The base class handles each notification first. Without a part nothing more happens; a change or
// close runs the callbacks before the repaint, and a state change only repaints.
void QvCOleClientItem::onChange(Notification what, DWORD param) {
  fw::OleClientItem::onChange(what, param);
  if (!part_) return;
  if (what == kChanged || what == kClosed) {
    part_->runCallbacks(
        {what == kChanged ? kQvOleReasonChanged : kQvOleReasonClosed, 0, 0, part_->partId()});
    part_->invalidate();
  } else if (what == kStateChanged) {
    part_->invalidate();
  }
}
