// The OLE client item under Wine's OLE with a small embeddable object of
// our own (in-process, registered for this process only): loading from
// native bytes and reading the storage back, data by format number, the
// length alone, "changed" and "closed" as the site part's callbacks, a
// failed SetData in the error stream, bytes that are no storage.
#include <gtest/gtest.h>

#include <ole2.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qv_oleitem_win32.h"
#include "qv_olehelp_win32.h"
#include "ts_binding.h"
#include "ts_capture.h"
#include "ts_toolkit.h"

namespace {

// {6F0A7C21-5B1E-4C2A-9D3E-2A61B0C0E242}
const CLSID kTestObjectClsid = {0x6f0a7c21, 0x5b1e, 0x4c2a,
                                {0x9d, 0x3e, 0x2a, 0x61, 0xb0, 0xc0, 0xe2, 0x42}};

std::wstring formatName(CLIPFORMAT cf) {
  wchar_t name[128] = {};
  if (GetClipboardFormatNameW(cf, name, 128) > 0) return name;
  return L"#" + std::to_wstring(cf);
}

// The embeddable object: its contents live in the stream "Contents" of its
// storage; its data is a table from format names to bytes; SetData of a
// bitmap fails.
class TestObject : public IOleObject, public IPersistStorage, public IDataObject {
 public:
  static TestObject* last;
  std::vector<unsigned char> contents;
  std::map<std::wstring, std::vector<unsigned char>> data;
  std::vector<std::wstring> setFormats;
  bool dirty = false;

  TestObject() {
    last = this;
    CreateOleAdviseHolder(&advise_);
    CreateDataAdviseHolder(&dataAdvise_);
  }
  virtual ~TestObject() {
    if (last == this) last = nullptr;
    advise_->Release();
    dataAdvise_->Release();
    if (site_) site_->Release();
  }
  void fireChanged() { dataAdvise_->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0); }
  void fireClosed() { advise_->SendOnClose(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
      *out = static_cast<IOleObject*>(this);
    else if (IsEqualIID(iid, IID_IPersistStorage) || IsEqualIID(iid, IID_IPersist))
      *out = static_cast<IPersistStorage*>(this);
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
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override { return S_OK; }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kTestObjectClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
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
  STDMETHODIMP IsDirty() override { return dirty ? S_OK : S_FALSE; }
  STDMETHODIMP InitNew(IStorage*) override { return S_OK; }
  STDMETHODIMP Load(IStorage* storage) override {
    IStream* s = nullptr;
    HRESULT hr = storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr)) return hr;
    unsigned char buf[256];
    ULONG n = 0;
    contents.clear();
    while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0) contents.insert(contents.end(), buf, buf + n);
    s->Release();
    return S_OK;
  }
  STDMETHODIMP Save(IStorage* storage, BOOL) override {
    IStream* s = nullptr;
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
  // IDataObject
  STDMETHODIMP GetData(FORMATETC* fe, STGMEDIUM* medium) override {
    auto it = data.find(formatName(fe->cfFormat));
    if (it == data.end() || !(fe->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, it->second.size() ? it->second.size() : 1);
    void* p = GlobalLock(h);
    if (!it->second.empty()) std::memcpy(p, it->second.data(), it->second.size());
    GlobalUnlock(h);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* fe) override {
    return data.count(formatName(fe->cfFormat)) && (fe->tymed & TYMED_HGLOBAL) ? S_OK
                                                                               : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC* fe, STGMEDIUM* medium, BOOL release) override {
    setFormats.push_back(formatName(fe->cfFormat));
    if (fe->cfFormat == CF_BITMAP) return DV_E_FORMATETC;
    const auto* p = static_cast<const unsigned char*>(GlobalLock(medium->hGlobal));
    data[formatName(fe->cfFormat)].assign(p, p + GlobalSize(medium->hGlobal));
    GlobalUnlock(medium->hGlobal);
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
  ULONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  IOleAdviseHolder* advise_ = nullptr;
  IDataAdviseHolder* dataAdvise_ = nullptr;
};
TestObject* TestObject::last = nullptr;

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
    o->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// The site part: its callbacks and invalidations, recorded.
class Part : public QvOleSitePart {
 public:
  std::vector<QvOleCallData> calls;
  int invalidated = 0;
  long partId() const override { return 42; }
  void runCallbacks(const QvOleCallData& d) override { calls.push_back(d); }
  void invalidate() override { ++invalidated; }
};

// The native bytes of a storage holding our object with CONTENTS.
std::vector<unsigned char> nativeBytes(const std::string& contents) {
  ILockBytes* lb = nullptr;
  CreateILockBytesOnHGlobal(nullptr, TRUE, &lb);
  IStorage* stg = nullptr;
  StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg);
  WriteClassStg(stg, kTestObjectClsid);
  IStream* s = nullptr;
  stg->CreateStream(L"Contents", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  s->Write(contents.data(), static_cast<ULONG>(contents.size()), nullptr);
  s->Release();
  stg->Commit(STGC_DEFAULT);
  stg->Release();
  HGLOBAL h = nullptr;
  GetHGlobalFromILockBytes(lb, &h);
  STATSTG st{};
  lb->Stat(&st, STATFLAG_NONAME);
  const auto* p = static_cast<const unsigned char*>(GlobalLock(h));
  std::vector<unsigned char> bytes(p, p + st.cbSize.QuadPart);
  GlobalUnlock(h);
  lb->Release();
  return bytes;
}

// The class and "Contents" of native bytes.
bool readNative(const void* bytes, std::size_t n, CLSID* clsid, std::string* contents) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  ILockBytes* lb = nullptr;
  CreateILockBytesOnHGlobal(h, TRUE, &lb);
  IStorage* stg = nullptr;
  bool ok = SUCCEEDED(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                                 nullptr, 0, &stg));
  if (ok) {
    ok = SUCCEEDED(ReadClassStg(stg, clsid));
    IStream* s = nullptr;
    if (ok && SUCCEEDED(stg->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                        &s))) {
      char buf[256];
      ULONG got = 0;
      contents->clear();
      while (SUCCEEDED(s->Read(buf, sizeof buf, &got)) && got > 0) contents->append(buf, got);
      s->Release();
    } else {
      ok = false;
    }
    stg->Release();
  }
  lb->Release();
  return ok;
}

class QvOleItemTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_EQ(S_OK, CoRegisterClassObject(kTestObjectClsid, &factory_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie_));
    tsToolkit = &toolkit_;
  }
  void TearDown() override {
    tsToolkit = nullptr;
    CoRevokeClassObject(cookie_);
    OleUninitialize();
  }
  TestFactory factory_;
  DWORD cookie_ = 0;
  TsToolkit toolkit_;
};

TEST_F(QvOleItemTest, LoadNativeThenTheWholeStorageComesBack) {
  Part part;
  QvCOleClientItem item(&part);
  const auto native = nativeBytes("first contents");
  ASSERT_EQ(S_OK, item.LoadNative(native.data(), native.size()));
  ASSERT_NE(nullptr, TestObject::last);
  EXPECT_EQ("first contents", std::string(TestObject::last->contents.begin(),
                                           TestObject::last->contents.end()));
  // Changed contents are saved into the storage before it is read.
  TestObject::last->contents.assign({'n', 'e', 'w'});
  TestObject::last->dirty = true;
  std::size_t length = 0;
  ASSERT_TRUE(item.GetData(0, nullptr, &length));  // the length alone
  void* bytes = nullptr;
  std::size_t again = 0;
  ASSERT_TRUE(item.GetData(0, &bytes, &again));
  EXPECT_EQ(length, again);
  CLSID clsid{};
  std::string contents;
  ASSERT_TRUE(readNative(bytes, again, &clsid, &contents));
  TsRelease(bytes);
  EXPECT_TRUE(IsEqualCLSID(clsid, kTestObjectClsid));
  EXPECT_EQ("new", contents);
  EXPECT_FALSE(TestObject::last->dirty);
  EXPECT_FALSE(item.modified());
}

TEST_F(QvOleItemTest, FormatNumbersReachTheObjectByTheirClipboardNames) {
  Part part;
  QvCOleClientItem item(&part);
  const auto native = nativeBytes("x");
  ASSERT_EQ(S_OK, item.LoadNative(native.data(), native.size()));
  TestObject* o = TestObject::last;
  const struct {
    long format;
    std::wstring name;
  } rows[] = {{8, L"Rich Text Format"}, {0, L"Native"},      {16, L"Native"},
              {1, L"#1"},               {15, L"FileName"},    {12, L"Object Descriptor"},
              {-3, L"Native"},          {6, L"#13"}};
  for (const auto& row : rows) {
    o->setFormats.clear();
    const std::string payload = "data " + std::to_string(row.format);
    EXPECT_TRUE(item.SetData(row.format, payload.data(), payload.size())) << row.format;
    ASSERT_EQ(1u, o->setFormats.size());
    EXPECT_EQ(row.name, o->setFormats[0]) << row.format;
  }
  // Read back: a format the object has, with and without a buffer; one it lacks.
  const std::string rtf = "{\\rtf1 a}";
  ASSERT_TRUE(item.SetData(8, rtf.data(), rtf.size()));
  std::size_t n = 0;
  ASSERT_TRUE(item.GetData(8, nullptr, &n));
  EXPECT_EQ(rtf.size(), n);
  void* p = nullptr;
  ASSERT_TRUE(item.GetData(8, &p, &n));
  EXPECT_EQ(rtf, std::string(static_cast<char*>(p), n));
  TsRelease(p);
  EXPECT_TRUE(item.GetData(16, nullptr, &n));  // "Native" was set above
  EXPECT_FALSE(item.GetData(9, &p, &n));       // "Embed Source" was never set
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(0u, n);
  // A large block goes through whole.
  std::string big(3 * 1024 * 1024, 'b');
  ASSERT_TRUE(item.SetData(1, big.data(), big.size()));
  ASSERT_TRUE(item.GetData(1, nullptr, &n));
  EXPECT_EQ(big.size(), n);
}

TEST_F(QvOleItemTest, AFailedSetDataWritesTheErrorStream) {
  Part part;
  QvCOleClientItem item(&part);
  const auto native = nativeBytes("x");
  ASSERT_EQ(S_OK, item.LoadNative(native.data(), native.size()));
  TsLogCapture capture;
  EXPECT_FALSE(item.SetData(2, "bits", 4));  // the object refuses a bitmap
  ASSERT_EQ(1u, TsLogCapture::lines().size());
  const TsLogLine& line = TsLogCapture::lines()[0];
  EXPECT_EQ("pIDataObject->SetData failed, error = " + std::to_string(static_cast<long>(DV_E_FORMATETC)),
            line.text);
  EXPECT_EQ("TsOleClientRec::setData(long, TsPointer, long)", line.function);
  EXPECT_EQ("qvcoleclientitem", line.file);
  EXPECT_EQ(183, line.line);
}

TEST_F(QvOleItemTest, ChangedAndClosedRunTheSitePartsCallbacks) {
  Part part;
  QvCOleClientItem item(&part);
  const auto native = nativeBytes("x");
  ASSERT_EQ(S_OK, item.LoadNative(native.data(), native.size()));
  TestObject::last->fireChanged();
  TestObject::last->fireClosed();
  ASSERT_EQ(2u, part.calls.size());
  EXPECT_EQ(10, part.calls[0].reason);
  EXPECT_EQ(7, part.calls[1].reason);
  for (const auto& c : part.calls) {
    EXPECT_EQ(0, c.zero1);
    EXPECT_EQ(0, c.zero2);
    EXPECT_EQ(42, c.partId);
  }
  EXPECT_EQ(2, part.invalidated);
  // Without a site part the notifications only mark the item.
  item.setPart(nullptr);
  TestObject::last->fireChanged();
  EXPECT_EQ(2u, part.calls.size());
  EXPECT_TRUE(item.modified());
}

TEST_F(QvOleItemTest, BytesThatAreNoStorageLoadNothing) {
  const std::vector<std::vector<unsigned char>> bad = {
      {}, {0x00}, std::vector<unsigned char>(4096, 0xd0), {0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1}};
  for (const auto& bytes : bad) {
    QvCOleClientItem item(nullptr);
    EXPECT_TRUE(FAILED(item.LoadNative(bytes.data(), bytes.size()))) << bytes.size();
    EXPECT_EQ(nullptr, item.object());
    EXPECT_FALSE(item.GetData(0, nullptr, nullptr));
    EXPECT_FALSE(item.SetData(1, "x", 1));
  }
}

}  // namespace
