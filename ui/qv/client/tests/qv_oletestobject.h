// The tests' embeddable object: in-process, registered for the test
// process only (CoRegisterClassObject), or as qv_testoleobj.dll; its
// contents live in the stream "Contents" of its storage or compound file, its data is a table from format names to
// bytes, SetData of a bitmap fails. It counts its verbs and host names.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

// {6F0A7C21-5B1E-4C2A-9D3E-2A61B0C0E242}
inline const CLSID kTestObjectClsid = {0x6f0a7c21, 0x5b1e, 0x4c2a,
                                {0x9d, 0x3e, 0x2a, 0x61, 0xb0, 0xc0, 0xe2, 0x42}};

// Predefined formats have no registered name, so the lookup returns 0 and the number stands in:
// CF_TEXT, which is 1, gives "#1". Registered formats give their own name. GetData, QueryGetData
// and SetData must all build their keys here, or their table lookups would miss.
inline std::wstring formatName(CLIPFORMAT cf) {
  wchar_t name[128] = {};
  if (GetClipboardFormatNameW(cf, name, 128) > 0) return name;
  return L"#" + std::to_wstring(cf);
}

// The embeddable object: its contents live in the stream "Contents" of its
// storage; its data is a table from format names to bytes; SetData of a
// bitmap fails.
class TestObject : public IOleObject, public IPersistStorage, public IPersistFile, public IDataObject {
 public:
  // The most recently constructed object, without a reference of its own. It becomes null when
  // that object dies and does not fall back to an earlier one.
  static TestObject* last;
  std::vector<unsigned char> contents;
  std::map<std::wstring, std::vector<unsigned char>> data;
  std::vector<std::wstring> setFormats;
  std::vector<std::wstring> calls;  // verbs, host names, extents, closes
  // Set by verb 1 and SetData, cleared by saving to a storage; Close reads it to decide on a
  // closing save.
  bool dirty = false;

  TestObject() {
    last = this;
    CreateOleAdviseHolder(&advise_);
    CreateDataAdviseHolder(&dataAdvise_);
  }
  virtual ~TestObject() {
    // An older object that dies after a newer one was made must leave the newer one's pointer
    // alone.
    if (last == this) last = nullptr;
    advise_->Release();
    dataAdvise_->Release();
    if (site_) site_->Release();
  }
  // The holder may call back into this object's GetData for sinks that did not ask for
  // ADVF_NODATA, so the state must be up to date before this is called.
  void fireChanged() { dataAdvise_->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0); }
  // Sends the close notice alone: unlike Close, it neither saves nor adds to the recorded calls.
  void fireClosed() { advise_->SendOnClose(); }

  // Each of the four bases brings its own IUnknown, so the casts choose the right subobject.
  // IUnknown is answered with the IOleObject pointer every time, because COM compares that pointer
  // to tell whether two interfaces belong to one object. IPersist, reachable through two bases,
  // goes to the storage one.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
      *out = static_cast<IOleObject*>(this);
    else if (IsEqualIID(iid, IID_IPersistStorage) || IsEqualIID(iid, IID_IPersist))
      *out = static_cast<IPersistStorage*>(this);
    else if (IsEqualIID(iid, IID_IPersistFile))
      *out = static_cast<IPersistFile*>(this);
    else if (IsEqualIID(iid, IID_IDataObject))
      *out = static_cast<IDataObject*>(this);
    else
      *out = nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the member is gone after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference. Null just clears the site.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    *out = site_;
    // The caller receives a reference of its own; without a site it gets null and still S_OK.
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR a, LPCOLESTR o) override {
    // A null name is recorded as "-", so a missing document name after "Tolm" reads "names
    // Tolm/-".
    calls.push_back(std::wstring(L"names ") + (a ? a : L"-") + L"/" + (o ? o : L"-"));
    return S_OK;
  }
  // Closing with "save if dirty" saves into the site's storage first; the
  // containers hear of the close.
  STDMETHODIMP Close(DWORD option) override {
    calls.push_back(L"close " + std::to_wstring(option));
    // The save comes before the close notice, while the site is still attached and its storage can
    // be written. Its result is not looked at: the close is announced either way.
    // OLECLOSE_SAVEIFDIRTY is 0, so such a close is recorded as "close 0".
    if (option == OLECLOSE_SAVEIFDIRTY && dirty && site_) site_->SaveObject();
    advise_->SendOnClose();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Verb 1 edits the contents (the containers hear of the change); verb 7
  // fails; the open verb tells the site the object shows in a window of
  // its own (it has none: the site's look is what is shown).
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND, LPCRECT) override {
    // Recorded before the verb is judged, so a failing verb shows up too. OLEIVERB_OPEN is -2 and
    // reads "verb -2".
    calls.push_back(L"verb " + std::to_wstring(verb));
    if (verb == 7) return E_FAIL;
    // The site handed in with the call wins over the stored one. With neither, opening still
    // succeeds but nobody is told.
    if (IOleClientSite* site = active ? active : site_; verb == OLEIVERB_OPEN && site)
      site->OnShowWindow(TRUE);
    if (verb == 1) {
      // Contents and flag change before the notice, since a sink may ask for the object's state
      // from inside it.
      contents.assign({'e', 'd', 'i', 't', 'e', 'd'});
      dirty = true;
      fireChanged();
    }
    return S_OK;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kTestObjectClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    // For the content aspect, one inch by half an inch reads "extent 1 2540x1270". The size is
    // only recorded, not kept for GetExtent.
    calls.push_back(L"extent " + std::to_wstring(aspect) + L" " + std::to_wstring(size->cx) + L"x" +
                    std::to_wstring(size->cy));
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* c) override { return advise_->Advise(sink, c); }
  STDMETHODIMP Unadvise(DWORD c) override { return advise_->Unadvise(c); }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* s) override {
    *s = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
  // IPersistStorage
  STDMETHODIMP GetClassID(CLSID* id) override {
    *id = kTestObjectClsid;
    return S_OK;
  }
  // S_FALSE is a success code too, so callers have to compare with S_OK instead of using
  // SUCCEEDED.
  STDMETHODIMP IsDirty() override { return dirty ? S_OK : S_FALSE; }
  // No storage pointer is kept here or in Load, which is why SaveCompleted and HandsOffStorage
  // have nothing to let go.
  STDMETHODIMP InitNew(IStorage*) override { return S_OK; }
  STDMETHODIMP Load(IStorage* storage) override {
    IStream* s = nullptr;
    // Structured storage wants the streams inside a storage opened exclusively. Without the
    // stream, the load fails and the old contents stay.
    HRESULT hr = storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr)) return hr;
    unsigned char buf[256];
    ULONG n = 0;
    // The stream is then read in pieces until a read brings nothing: 600 bytes arrive as 256, 256
    // and 88, and the next read of 0 ends the loop.
    contents.clear();
    while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0) contents.insert(contents.end(), buf, buf + n);
    s->Release();
    return S_OK;
  }
  STDMETHODIMP Save(IStorage* storage, BOOL) override {
    IStream* s = nullptr;
    // STGM_CREATE replaces an existing stream, so shorter contents leave no old tail behind. Only
    // the contents are written, not the format table, and committing the storage is left to the
    // caller.
    HRESULT hr = storage->CreateStream(L"Contents", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                       0, 0, &s);
    if (FAILED(hr)) return hr;
    hr = s->Write(contents.data(), static_cast<ULONG>(contents.size()), nullptr);
    s->Release();
    dirty = false;
    return hr;
  }
  STDMETHODIMP SaveCompleted(IStorage*) override { return S_OK; }
  STDMETHODIMP HandsOffStorage() override { return S_OK; }
  // IPersistFile: a compound file of the class, read as its storage.
  STDMETHODIMP Load(LPCOLESTR name, DWORD) override {
    IStorage* storage = nullptr;
    HRESULT hr = StgOpenStorage(name, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage);
    if (FAILED(hr)) return hr;
    // The IStorage argument picks the storage overload, which copies the contents out, so the file
    // can be released right after.
    hr = Load(storage);
    storage->Release();
    return hr;
  }
  STDMETHODIMP Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP GetCurFile(LPOLESTR* name) override {
    if (name) *name = nullptr;
    return E_NOTIMPL;
  }
  // IDataObject
  STDMETHODIMP GetData(FORMATETC* fe, STGMEDIUM* medium) override {
    auto it = data.find(formatName(fe->cfFormat));
    // tymed is a bit mask: a caller may offer several media, and global memory has to be among
    // them.
    if (it == data.end() || !(fe->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    // An empty entry still gets one byte, because a movable block of size 0 has no memory to lock.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, it->second.size() ? it->second.size() : 1);
    void* p = GlobalLock(h);
    if (!it->second.empty()) std::memcpy(p, it->second.data(), it->second.size());
    GlobalUnlock(h);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    // With no release object, the receiver owns the block and frees it through ReleaseStgMedium.
    // Every call hands out a fresh copy.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* fe) override {
    // The same conditions as in GetData, without the copy; the two have to stay in step.
    return data.count(formatName(fe->cfFormat)) && (fe->tymed & TYMED_HGLOBAL) ? S_OK
                                                                               : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC* fe, STGMEDIUM* medium, BOOL release) override {
    // Refused formats are listed as well, so a test can see everything that was offered.
    setFormats.push_back(formatName(fe->cfFormat));
    // A bitmap medium carries a GDI handle, not global memory, so it must leave before the lock
    // below. On failure the medium stays with the caller.
    if (fe->cfFormat == CF_BITMAP) return DV_E_FORMATETC;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(medium->hGlobal));
    // The whole block is stored, terminating NUL included: "abc" sent with its NUL becomes 4
    // bytes. GlobalSize may report more than was asked for at allocation.
    data[formatName(fe->cfFormat)].assign(p, p + GlobalSize(medium->hGlobal));
    GlobalUnlock(medium->hGlobal);
    // With release set, a successful call takes over the medium, so it is freed here, once the
    // bytes are copied and the block unlocked.
    if (release) ReleaseStgMedium(medium);
    dirty = true;
    return S_OK;
  }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC* fe, DWORD flags, IAdviseSink* sink, DWORD* c) override {
    return dataAdvise_->Advise(static_cast<IDataObject*>(this), fe, flags, sink, c);
  }
  STDMETHODIMP DUnadvise(DWORD c) override { return dataAdvise_->Unadvise(c); }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

 private:
  // Starts at the creator's own reference, which TestFactory::CreateInstance gives up after its
  // query.
  ULONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  IOleAdviseHolder* advise_ = nullptr;
  IDataAdviseHolder* dataAdvise_ = nullptr;
};
inline TestObject* TestObject::last = nullptr;

// The reference counts are constants, so COM never deletes the factory: its owner must keep it
// alive until the class is revoked.
class TestFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* o = new TestObject;
    HRESULT hr = o->QueryInterface(iid, out);
    // After a successful query the count falls from 2 to 1, the caller's reference. After a failed
    // one it falls from 1 to 0 and the object is deleted.
    o->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// The native bytes of a storage holding our object with CONTENTS.
inline std::vector<unsigned char> nativeBytes(const std::string& contents) {
  ILockBytes* lb = nullptr;
  // TRUE ties the memory to the byte array: its last release frees the block, so the bytes are
  // copied out before that.
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  IStorage* stg = nullptr;
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
  WriteClassStg(stg, kTestObjectClsid);
  IStream* s = nullptr;
  stg->CreateStream(L"Contents", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  s->Write(contents.data(), static_cast<ULONG>(contents.size()), nullptr);
  s->Release();
  // The storage is committed and released before the memory is read, so that everything has
  // reached the byte array.
  stg->Commit(STGC_DEFAULT);
  stg->Release();
  HGLOBAL h = nullptr;
  GetHGlobalFromILockBytes(lb, &h);
  STATSTG st{};
  // The length comes from the byte array, since the memory block behind it can be larger than the
  // data.
  lb->Stat(&st, STATFLAG_NONAME);
  const auto* p = static_cast<const unsigned char*>(GlobalLock(h));
  std::vector<unsigned char> bytes(p, p + st.cbSize.QuadPart);
  GlobalUnlock(h);
  lb->Release();
  return bytes;
}

}  // namespace qvtest
