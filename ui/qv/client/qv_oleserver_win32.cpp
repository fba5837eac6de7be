// The OLE server object's COM part (see qv_oleserver_win32.h).
#include "qv_oleserver_win32.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qv_olehelp_win32.h"
#include "ts_classes_objects.h"
#include "ts_olecontents.h"
#include "ts_oleobj.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {

// Serves a toolkit OLE server record to COM containers as an embeddable object. A
// reference-counted Part holds the record, the container's site, the advise holders and the open
// storage; three interface objects inside it forward their calls and counts to it. Container calls
// travel inward: they change the record or its native data and raise a numbered reason on it.
// Toolkit notifications travel outward through Native to the site and the sinks. The record owns
// the first reference and gives it up in end(), after which the part can live on without a record
// until the containers let go.
constexpr int kReasonHostNames = 2, kReasonShown = 3, kReasonHidden = 4, kReasonLoaded = 5,
              kReasonClosed = 7, kReasonReleased = 11;
// The stream name shared by InitNew, Load, Save, SaveCompleted and the Embed Source data, so that
// what one of them writes another can open.
const wchar_t kContents[] = L"CONTENTS";

// Holds the question Close asks, as a replaceable function. The static is built on first use, and
// the reference returned lets qvSetOleServerPrompt overwrite it in place.
std::function<int()>& prompt() {
  static std::function<int()> p = [] {
    return MessageBoxW(nullptr, L"Close server", L"save object?", MB_YESNOCANCEL);
  };
  return p;
}

std::wstring fromXcs(const char* text) {
  if (!text || !*text) return std::wstring();
  const std::u16string w = XcsCString(text).text();
  return std::wstring(w.begin(), w.end());
}

// Converts through a buffer sized at four bytes for each UTF-16 unit plus the terminator: 3 units
// get 13 bytes. The string is then cut at the first zero byte, so the unused tail is not part of
// the result.
std::string toXcs(const wchar_t* text) {
  if (!text || !*text) return std::string();
  XcsCString wide(std::u16string(reinterpret_cast<const char16_t*>(text)));
  const std::size_t n = std::wcslen(text);
  std::string out(n * 4 + 1, '\0');
  wide.GetXcsString(&out[0], out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::wstring fromAnsi(const char* text) {
  if (!text || !*text) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // The length of -1 makes the count include the terminator: "abc" gives 4, and the result is
  // trimmed to 3 below. A count of 1 is an empty text and 0 a failed conversion; both give an
  // empty string.
  if (n <= 1) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// The CONTENTS codec over a COM stream, read from its start.
class StreamSource : public TsContentsSource {
 public:
  explicit StreamSource(IStream* s) : s_(s) {}
  std::size_t read(void* buffer, std::size_t n) override {
    ULONG got = 0;
    // ULONG is 32 bits while size_t can be 64, so a plain cast could turn a huge request into a
    // tiny one. The cap is 1 GiB a call, and the caller gets the count really read, which may be
    // less than it asked for.
    const ULONG ask = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
    // A failed read looks the same to the codec as the end of the stream: zero bytes.
    if (FAILED(s_->Read(buffer, ask, &got))) return 0;
    return got;
  }
  std::uint64_t size() override {
    STATSTG st{};
    if (FAILED(s_->Stat(&st, STATFLAG_NONAME))) return kTsContentsSizeUnknown;
    return st.cbSize.QuadPart;
  }

 private:
  IStream* s_;
};

class StreamSink : public TsContentsSink {
 public:
  explicit StreamSink(IStream* s) : s_(s) {}
  // Writes in pieces of at most 1 GiB until nothing is left. A piece the stream takes only in part
  // counts as a failure, even when the stream reports success. Zero bytes succeed without a call.
  bool write(const void* bytes, std::size_t n) override {
    const auto* p = static_cast<const char*>(bytes);
    while (n > 0) {
      const ULONG ask = n > 0x40000000u ? 0x40000000u : static_cast<ULONG>(n);
      ULONG put = 0;
      if (FAILED(s_->Write(p, ask, &put)) || put != ask) return false;
      p += ask;
      n -= ask;
    }
    return true;
  }

 private:
  IStream* s_;
};

// Releases a held interface and clears the pointer, so a second drop does nothing and later null
// checks see that it is gone.
template <class T>
void drop(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

class Part;

// The three interfaces, each a face of the one part.
class OleObject final : public IOleObject {
 public:
  explicit OleObject(Part* p) : p_(p) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP SetClientSite(IOleClientSite* site) override;
  STDMETHODIMP GetClientSite(IOleClientSite** site) override;
  STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR doc) override;
  STDMETHODIMP Close(DWORD option) override;
  STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** out) override;
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override;
  // OLE_S_USEREG tells OLE's default handler to answer from the registry, so the verbs, user type,
  // misc status and data formats are not listed in this code.
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return OLE_S_USEREG; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override;
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** out) override;
  STDMETHODIMP GetMiscStatus(DWORD, DWORD*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

 private:
  Part* p_;
};

class PersistStorage final : public IPersistStorage {
 public:
  explicit PersistStorage(Part* p) : p_(p) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetClassID(CLSID* id) override;
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP InitNew(IStorage* storage) override;
  STDMETHODIMP Load(IStorage* storage) override;
  STDMETHODIMP Save(IStorage* storage, BOOL sameAsLoad) override;
  STDMETHODIMP SaveCompleted(IStorage* storage) override;
  STDMETHODIMP HandsOffStorage() override;

 private:
  Part* p_;
};

class DataObject final : public IDataObject {
 public:
  explicit DataObject(Part* p) : p_(p) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // No rendering here depends on a target device, so the canonical format differs from the one
    // asked for only in having none.
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return DV_E_FORMATETC; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return OLE_S_USEREG; }
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* cookie) override;
  STDMETHODIMP DUnadvise(DWORD cookie) override;
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** out) override;

 private:
  Part* p_;
};

class Part {
 public:
  explicit Part(TsOleServerRec* rec) : rec(rec), object(this), persist(this), data(this) {
    // Registering a clipboard format by name gives the same number to every program that uses the
    // name, which is how a container's request can match these fields.
    embedSourceFormat = RegisterClipboardFormatW(L"Embed Source");
    objectDescriptorFormat = RegisterClipboardFormatW(L"Object Descriptor");
    names();
  }

  // The class id from "progId", the native format from "name".
  void names() {
    // Both values are reset first, so a changed, emptied or unknown name leaves no old identity
    // behind. Without a record or a resolvable program id the class id stays all zero, and without
    // a name nativeFormat stays 0, which QueryGetData takes as no native format.
    classGuid = CLSID{};
    nativeFormat = 0;
    if (!rec) return;
    const std::wstring progId = fromAnsi(rec->progId);
    if (!progId.empty() && FAILED(CLSIDFromProgID(progId.c_str(), &classGuid))) classGuid = CLSID{};
    const std::wstring name = fromXcs(rec->shellName);
    if (!name.empty()) nativeFormat = RegisterClipboardFormatW(name.c_str());
  }

  ULONG addRef() { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG release() {
    // The count starts at 1 for the record. With one container reference it is 2, and letting that
    // go brings it to 1, which raises the released reason. Work on the local n afterwards, as the
    // reason's handler may end the part.
    const LONG n = InterlockedDecrement(&refs);
    if (n == 0) {
      delete this;
      return 0;
    }
    // The containers' last reference: only the record's is left.
    if (n == 1 && rec && outside) {
      // Cleared before the reason is raised, so that a nested addRef and release in the handler
      // does not raise it again. A later query sets it once more.
      outside = false;
      rec->raiseReason(kReasonReleased);
    }
    return static_cast<ULONG>(n);
  }
  HRESULT query(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the same face whichever interface is asked, because COM compares
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
      *out = static_cast<IOleObject*>(&object);
    else if (IsEqualIID(iid, IID_IPersistStorage) || IsEqualIID(iid, IID_IPersist))
      *out = static_cast<IPersistStorage*>(&persist);
    else if (IsEqualIID(iid, IID_IDataObject))
      *out = static_cast<IDataObject*>(&data);
    else
      return E_NOINTERFACE;
    addRef();
    // Marks that a reference has been handed out. Without it, the addRef and release pair in
    // notify would drop the count from 2 to 1 and report a container's departure that did not
    // happen.
    outside = true;
    return S_OK;
  }
  IUnknown* unknown() { return static_cast<IOleObject*>(&object); }

  bool hasName() const { return rec && rec->shellName && *rec->shellName; }
  bool modified() const { return rec && rec->modified; }

  // The class id and, with a name, the user type and format.
  HRESULT writeClass(IStorage* s) {
    // Runs before or after the contents stream is made, since it touches only the storage's own
    // marks. Without a name just the class id is written, and that still counts as success.
    HRESULT hr = WriteClassStg(s, classGuid);
    if (SUCCEEDED(hr) && hasName()) {
      const std::wstring name = fromXcs(rec->shellName);
      hr = WriteFmtUserTypeStg(s, static_cast<CLIPFORMAT>(nativeFormat),
                               const_cast<LPOLESTR>(name.c_str()));
    }
    return hr;
  }
  bool writeContents(IStream* s) {
    StreamSink sink(s);
    // A count without a data block is written as zero bytes, so the codec is not given a null
    // pointer with a length. After end() the record is null and the contents are likewise empty.
    const void* bytes = rec ? rec->nativeData.data : nullptr;
    const std::size_t n = rec && bytes ? rec->nativeData.count : 0;
    return tsWriteContents(sink, bytes, n);
  }

  // The site is asked to save first, which normally leads the container back into
  // PersistStorage::Save; the advise sinks hear of the save after that.
  void saveSteps() {
    if (site) site->SaveObject();
    if (oleHolder) oleHolder->SendOnSave();
  }

  void notify(int value) {
    addRef();  // a sink's call may let the last container reference go
    // Values are the toolkit's notification codes, separate from the reasons raised on the record.
    // Code 3 is the full closing sequence: save, hide, tell the sinks, then cut remote
    // connections. Codes outside the list do nothing.
    switch (value) {
      case 1:
        if (dataHolder) dataHolder->SendOnDataChange(static_cast<IDataObject*>(&data), 0, 0);
        break;
      case 2:
        if (oleHolder) oleHolder->SendOnSave();
        break;
      case 3:
        if (site) site->SaveObject();
        // The site is tested again because SaveObject runs container code, which may call
        // SetClientSite(nullptr) and clear it.
        if (site) site->OnShowWindow(FALSE);
        if (oleHolder) oleHolder->SendOnClose();
        CoDisconnectObject(unknown(), 0);
        break;
      case 5:
        if (site) site->SaveObject();
        break;
      case 6:
        if (site) site->ShowObject();
        break;
      case 7:
        if (site) site->OnShowWindow(TRUE);
        break;
      case 8:
        if (site) site->OnShowWindow(FALSE);
        break;
      default:  // 4: the object has no moniker of its own to announce
        break;
    }
    release();
  }

  // Detaches the part from its record. The order matters: the running object table entry goes
  // first so that no new client binds to it, remote clients are disconnected, and the record
  // pointer is cleared before the releases, so that calls arriving during them no longer reach the
  // record. Do not touch the part after the last release, which may delete it.
  void end() {
    if (rotCookie) {
      IRunningObjectTable* rot = nullptr;
      if (SUCCEEDED(GetRunningObjectTable(0, &rot))) {
        rot->Revoke(rotCookie);
        rot->Release();
      }
      rotCookie = 0;
    }
    CoDisconnectObject(unknown(), 0);
    rec = nullptr;
    drop(site);
    drop(contents);
    drop(storage);
    drop(dataHolder);
    drop(oleHolder);
    release();  // the record's reference
  }

  // Borrowed, not owned, and null once end() has run. Methods that need the record test it,
  // because a container can keep a face longer than the record lasts.
  TsOleServerRec* rec;
  LONG refs = 1;
  bool outside = false;
  CLSID classGuid{};
  UINT nativeFormat = 0, embedSourceFormat = 0, objectDescriptorFormat = 0;
  IDataAdviseHolder* dataHolder = nullptr;
  IOleAdviseHolder* oleHolder = nullptr;
  IOleClientSite* site = nullptr;
  DWORD rotCookie = 0;
  bool hostNamesSet = false;
  // Storage and stream are held as a pair: InitNew, Load and SaveCompleted set both, and
  // HandsOffStorage and end() drop both. A set storage also makes InitNew and Load refuse to run
  // again.
  IStorage* storage = nullptr;
  IStream* contents = nullptr;
  // The faces are plain members whose counts are the part's own, so a pointer to one of them keeps
  // the whole part alive and none is deleted by itself.
  OleObject object;
  PersistStorage persist;
  DataObject data;

 private:
  // Private, so the part can be neither deleted from outside nor placed on the stack; release() is
  // the way it goes.
  ~Part() = default;
};

// ---- IUnknown of the three faces -----------------------------------------------

STDMETHODIMP OleObject::QueryInterface(REFIID iid, void** out) { return p_->query(iid, out); }
STDMETHODIMP_(ULONG) OleObject::AddRef() { return p_->addRef(); }
STDMETHODIMP_(ULONG) OleObject::Release() { return p_->release(); }
STDMETHODIMP PersistStorage::QueryInterface(REFIID iid, void** out) { return p_->query(iid, out); }
STDMETHODIMP_(ULONG) PersistStorage::AddRef() { return p_->addRef(); }
STDMETHODIMP_(ULONG) PersistStorage::Release() { return p_->release(); }
STDMETHODIMP DataObject::QueryInterface(REFIID iid, void** out) { return p_->query(iid, out); }
STDMETHODIMP_(ULONG) DataObject::AddRef() { return p_->addRef(); }
STDMETHODIMP_(ULONG) DataObject::Release() { return p_->release(); }

// ---- IOleObject -----------------------------------------------------------------

STDMETHODIMP OleObject::SetClientSite(IOleClientSite* site) {
  // The new site is counted before the old one is released. If the same site is given again,
  // releasing first could destroy it.
  if (site) site->AddRef();
  drop(p_->site);
  p_->site = site;
  return S_OK;
}

STDMETHODIMP OleObject::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = p_->site;
  if (*site) (*site)->AddRef();
  return S_OK;
}

STDMETHODIMP OleObject::SetHostNames(LPCOLESTR app, LPCOLESTR doc) {
  TsOleServerRec* rec = p_->rec;
  if (!rec) return E_UNEXPECTED;
  // The record owns both strings through the toolkit's allocator, so the old ones are freed there
  // before being replaced. The reason comes last, when its handler can read both new names.
  tsFreeString(rec->appName);
  tsFreeString(rec->docName);
  rec->appName = tsDupString(toXcs(app).c_str());
  rec->docName = tsDupString(toXcs(doc).c_str());
  p_->hostNamesSet = true;
  rec->raiseReason(kReasonHostNames);
  return S_OK;
}

// Saves when the option and the record's modified flag call for it, then raises the closed reason.
// OLECLOSE_NOSAVE, or an unmodified object, goes straight to the reason. A cancelled prompt
// returns before it, so the object stays open.
STDMETHODIMP OleObject::Close(DWORD option) {
  if (!p_->rec) return E_UNEXPECTED;
  if (option == OLECLOSE_SAVEIFDIRTY && p_->modified()) {
    p_->saveSteps();
  } else if (option == OLECLOSE_PROMPTSAVE && p_->modified()) {
    // With an empty prompt function the answer is IDNO: the object closes without saving and
    // without asking.
    const int answer = prompt() ? prompt()() : IDNO;
    if (answer == IDCANCEL) return OLE_E_PROMPTSAVECANCELLED;
    if (answer == IDYES) p_->saveSteps();
  }
  // Tested again because saving calls out to the container and its sinks, during which the record
  // may have ended the part.
  if (p_->rec) p_->rec->raiseReason(kReasonClosed);
  return S_OK;
}

// Ignores the moniker passed in and asks the site for the object's full one. The old registration
// is withdrawn first, so at most one cookie is held, and end() revokes it.
STDMETHODIMP OleObject::SetMoniker(DWORD, IMoniker*) {
  IRunningObjectTable* rot = nullptr;
  if (p_->rotCookie && SUCCEEDED(GetRunningObjectTable(0, &rot))) {
    rot->Revoke(p_->rotCookie);
    rot->Release();
    rot = nullptr;
  }
  p_->rotCookie = 0;
  if (!p_->site) return E_FAIL;
  IMoniker* full = nullptr;
  HRESULT hr = p_->site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, &full);
  if (FAILED(hr)) return hr;
  // ONLYIFTHERE asks the site not to create a moniker, so having none is a normal outcome: the
  // object just stays out of the running object table.
  if (!full) return S_OK;
  hr = GetRunningObjectTable(0, &rot);
  if (SUCCEEDED(hr)) {
    hr = rot->Register(0, p_->unknown(), full, &p_->rotCookie);
    rot->Release();
  }
  full->Release();
  return hr;
}

STDMETHODIMP OleObject::GetMoniker(DWORD assign, DWORD which, IMoniker** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!p_->site) return E_FAIL;
  return p_->site->GetMoniker(assign, which, out);
}

STDMETHODIMP OleObject::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) {
  // Hiding and showing each tell the toolkit first and the site afterwards. When showing,
  // ShowObject asks the container to bring the object into view before OnShowWindow reports it as
  // open.
  if (verb == OLEIVERB_HIDE) {
    if (p_->rec) p_->rec->raiseReason(kReasonHidden);
    if (p_->site) p_->site->OnShowWindow(FALSE);
    return S_OK;
  }
  if (verb == OLEIVERB_OPEN || verb == OLEIVERB_SHOW || verb == OLEIVERB_PRIMARY) {
    if (p_->rec) p_->rec->raiseReason(kReasonShown);
    if (p_->site) p_->site->ShowObject();
    if (p_->site) p_->site->OnShowWindow(TRUE);
    return S_OK;
  }
  // This is a success code, so a container that checks only with FAILED will not notice that the
  // verb was not carried out.
  return OLEOBJ_S_INVALIDVERB;
}

STDMETHODIMP OleObject::GetUserClassID(CLSID* id) {
  if (!id) return E_POINTER;
  *id = p_->classGuid;
  return S_OK;
}

STDMETHODIMP OleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  // The aspect is tested as a bit, so a combined mask that includes content is accepted. Without a
  // record there is nowhere to keep the size.
  if (!(aspect & DVASPECT_CONTENT) || !p_->rec) return E_FAIL;
  const SIZE pixels = QvHimetricToPixels(SIZE{size->cx, size->cy});
  // The record keeps unsigned pixels, so a negative extent is stored by its magnitude: -96 becomes
  // 96 instead of wrapping to a huge number.
  p_->rec->maxWidth = static_cast<std::uint32_t>(pixels.cx < 0 ? -pixels.cx : pixels.cx);
  p_->rec->maxHeight = static_cast<std::uint32_t>(pixels.cy < 0 ? -pixels.cy : pixels.cy);
  return S_OK;
}

STDMETHODIMP OleObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (!(aspect & DVASPECT_CONTENT) || !p_->rec) return E_FAIL;
  const SIZE h = QvPixelsToHimetric(
      SIZE{static_cast<LONG>(p_->rec->maxWidth), static_cast<LONG>(p_->rec->maxHeight)});
  size->cx = h.cx;
  size->cy = h.cy;
  return S_OK;
}

STDMETHODIMP OleObject::Advise(IAdviseSink* sink, DWORD* cookie) {
  // The holder is made on the first subscription and kept until end(). Before that, Unadvise and
  // EnumAdvise have nothing to work on and return E_FAIL.
  if (!p_->oleHolder && FAILED(CreateOleAdviseHolder(&p_->oleHolder))) return E_OUTOFMEMORY;
  return p_->oleHolder->Advise(sink, cookie);
}

STDMETHODIMP OleObject::Unadvise(DWORD cookie) {
  return p_->oleHolder ? p_->oleHolder->Unadvise(cookie) : E_FAIL;
}

STDMETHODIMP OleObject::EnumAdvise(IEnumSTATDATA** out) {
  return p_->oleHolder ? p_->oleHolder->EnumAdvise(out) : E_FAIL;
}

// ---- IPersistStorage ------------------------------------------------------------

STDMETHODIMP PersistStorage::GetClassID(CLSID* id) {
  if (!id) return E_POINTER;
  *id = p_->classGuid;
  return S_OK;
}

STDMETHODIMP PersistStorage::IsDirty() { return p_->modified() ? S_OK : S_FALSE; }

STDMETHODIMP PersistStorage::InitNew(IStorage* storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  // A part is initialised once, by InitNew or Load, and a second call is refused while a storage
  // is held. The fields are set only after every step has succeeded, so a failure here leaves the
  // part open to another try.
  if (p_->storage) return E_UNEXPECTED;
  IStream* s = nullptr;
  HRESULT hr = storage->CreateStream(kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                     0, 0, &s);
  if (FAILED(hr)) return hr;
  hr = p_->writeClass(storage);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  storage->AddRef();
  p_->storage = storage;
  p_->contents = s;
  return S_OK;
}

STDMETHODIMP PersistStorage::Load(IStorage* storage) {
  if (!storage) return STG_E_INVALIDPOINTER;
  if (p_->storage) return E_UNEXPECTED;
  TsOleServerRec* rec = p_->rec;
  if (!rec) return E_UNEXPECTED;
  // The old native data goes in every case: a failed load keeps none.
  std::free(rec->nativeData.data);
  rec->nativeData = {};
  IStream* s = nullptr;
  if (FAILED(
          storage->OpenStream(kContents, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s)) ||
      !s)
    return STG_E_READFAULT;
  StreamSource source(s);
  void* block = nullptr;
  std::uint32_t length = 0;
  if (tsReadContentsBlock(source, &block, &length) != TsContentsResult::kOk) {
    s->Release();
    return STG_E_READFAULT;
  }
  // The block passes to the record, which must be able to release it with std::free, as the next
  // Load does.
  rec->nativeData.data = block;
  rec->nativeData.count = length;
  storage->AddRef();
  p_->storage = storage;
  p_->contents = s;
  // Raised last, when the data and the storage are both in place, with the byte count as its
  // value.
  rec->raiseReason(kReasonLoaded, rec->nativeData.count);
  return S_OK;
}

STDMETHODIMP PersistStorage::Save(IStorage* storage, BOOL sameAsLoad) {
  if (!storage) return STG_E_INVALIDPOINTER;
  if (!p_->rec) return E_UNEXPECTED;
  IStream* s = nullptr;
  // Saving into the storage already held reuses its open stream, which was opened for exclusive
  // use, and rewinds it because earlier reads or writes moved its position. The extra reference
  // lets both branches end with the same Release. Any other storage gets a new stream and the
  // class marks.
  if (sameAsLoad && p_->contents) {
    s = p_->contents;
    s->AddRef();
    const LARGE_INTEGER start{};
    if (FAILED(s->Seek(start, STREAM_SEEK_SET, nullptr))) {
      s->Release();
      return STG_E_WRITEFAULT;
    }
  } else {
    HRESULT hr =
        storage->CreateStream(kContents, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
    if (FAILED(hr)) return hr;
    hr = p_->writeClass(storage);
    if (FAILED(hr)) {
      s->Release();
      return hr;
    }
  }
  bool ok = p_->writeContents(s);
  if (ok) {
    // A shorter save into the held stream leaves nothing of the old one
    // behind it.
    ULARGE_INTEGER end{};
    const LARGE_INTEGER none{};
    // A seek of zero from the current position only reports it. If the old stream had 1000 bytes
    // and 300 were written, the position is 300 and the size is cut to that.
    ok = SUCCEEDED(s->Seek(none, STREAM_SEEK_CUR, &end)) && SUCCEEDED(s->SetSize(end));
  }
  s->Release();
  return ok ? S_OK : STG_E_WRITEFAULT;
}

STDMETHODIMP PersistStorage::SaveCompleted(IStorage* storage) {
  if (!storage) return S_OK;
  IStream* s = nullptr;
  const HRESULT hr =
      storage->OpenStream(kContents, nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return hr;
  // The held stream goes before the new storage's is kept: a storage
  // given again is its own.
  drop(p_->contents);
  // Counted before the old storage is dropped, for the case where both are the same object.
  storage->AddRef();
  drop(p_->storage);
  p_->storage = storage;
  p_->contents = s;
  return S_OK;
}

STDMETHODIMP PersistStorage::HandsOffStorage() {
  // The stream is released before the storage it lives in. After this the part holds neither,
  // until SaveCompleted supplies a storage again.
  drop(p_->contents);
  drop(p_->storage);
  return S_OK;
}

// ---- IDataObject ----------------------------------------------------------------

STDMETHODIMP DataObject::QueryGetData(FORMATETC* f) {
  if (!f) return E_POINTER;
  if (!(f->dwAspect & DVASPECT_CONTENT)) return S_FALSE;
  if (f->cfFormat == CF_METAFILEPICT && (f->tymed & TYMED_MFPICT)) return S_OK;
  // The test for a nonzero format keeps an unnamed object from matching a request with format 0.
  // The name is tested as well because the number outlives the record, while hasName() turns false
  // when the record goes.
  if (p_->nativeFormat && f->cfFormat == p_->nativeFormat && (f->tymed & TYMED_HGLOBAL) &&
      p_->hasName())
    return S_OK;
  if (f->cfFormat == p_->embedSourceFormat && (f->tymed & TYMED_ISTORAGE)) return S_OK;
  if (f->cfFormat == p_->objectDescriptorFormat && (f->tymed & TYMED_HGLOBAL)) return S_OK;
  return S_FALSE;
}

namespace {

// What the metafile shows: a frame around the object's extent with its
// user type name inside.
HGLOBAL metafilePicture(TsOleServerRec* rec) {
  const int w = static_cast<int>(rec->maxWidth), h = static_cast<int>(rec->maxHeight);
  HDC dc = CreateMetaFileW(nullptr);
  if (!dc) return nullptr;
  SetWindowOrgEx(dc, 0, 0, nullptr);
  // The drawing is made in the object's pixel units; the anisotropic mode set below lets the
  // container stretch it to whatever rectangle it plays it into.
  SetWindowExtEx(dc, w, h, nullptr);
  Rectangle(dc, 0, 0, w, h);
  const std::wstring name = fromXcs(rec->shellName);
  if (!name.empty()) TextOutW(dc, 2, 2, name.c_str(), static_cast<int>(name.size()));
  HMETAFILE mf = CloseMetaFile(dc);
  if (!mf) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* pict = block ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  if (!pict) {
    if (block) GlobalFree(block);
    DeleteMetaFile(mf);
    return nullptr;
  }
  HDC screen = GetDC(nullptr);
  const int px = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int py = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  pict->mm = MM_ANISOTROPIC;
  // The picture's suggested size is in hundredths of a millimetre, 2540 to the inch: 192 pixels at
  // 96 per inch give 192 * 2540 / 96 = 5080, two inches. If the screen gives no resolution, 96 is
  // used.
  pict->xExt = MulDiv(w, 2540, px > 0 ? px : 96);
  pict->yExt = MulDiv(h, 2540, py > 0 ? py : 96);
  if (pict->xExt < 0) pict->xExt = -pict->xExt;
  if (pict->yExt < 0) pict->yExt = -pict->yExt;
  // From here the metafile belongs to the block, and whoever receives the block has to free both.
  pict->hMF = mf;
  GlobalUnlock(block);
  return block;
}

HGLOBAL globalCopy(const void* bytes, std::size_t n) {
  // A movable block of zero bytes comes back discarded and cannot be locked, so empty data gets
  // one byte. A receiver therefore cannot tell empty data by the block's size.
  HGLOBAL block = GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE, n ? n : 1);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  if (n) std::memcpy(p, bytes, n);
  GlobalUnlock(block);
  return block;
}

}  // namespace

STDMETHODIMP DataObject::GetData(FORMATETC* f, STGMEDIUM* m) {
  if (!f || !m) return E_POINTER;
  // Unsupported requests are turned away here, so the branches below need not check the medium
  // again, and what passes the first three can only be the native format.
  if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
  TsOleServerRec* rec = p_->rec;
  if (!rec) return E_UNEXPECTED;
  *m = STGMEDIUM{};
  if (f->cfFormat == CF_METAFILEPICT) {
    HGLOBAL pict = metafilePicture(rec);
    if (!pict) return DV_E_FORMATETC;
    m->tymed = TYMED_MFPICT;
    m->hMetaFilePict = pict;
    return S_OK;
  }
  if (f->cfFormat == p_->embedSourceFormat) {
    // Builds the same layout that Save gives a new storage, class marks and contents stream, in
    // memory. The container can then load an object from it as from a saved one.
    IStorage* s = QvCreateMemoryStorage();
    if (!s) return DV_E_FORMATETC;
    IStream* stream = nullptr;
    bool ok = SUCCEEDED(p_->writeClass(s)) &&
              SUCCEEDED(s->CreateStream(
                  kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)) &&
              p_->writeContents(stream);
    // The stream is closed before the storage is handed over, so the receiver can open it for
    // itself despite the exclusive mode.
    drop(stream);
    if (!ok) {
      s->Release();
      return DV_E_FORMATETC;
    }
    m->tymed = TYMED_ISTORAGE;
    // The reference from the creation passes to the receiver. The medium was cleared above, so it
    // names no other releaser and the receiver frees it by its type.
    m->pstg = s;
    return S_OK;
  }
  if (f->cfFormat == p_->objectDescriptorFormat) {
    const SIZE h = QvPixelsToHimetric(
        SIZE{static_cast<LONG>(rec->maxWidth), static_cast<LONG>(rec->maxHeight)});
    const std::wstring type = fromAnsi(rec->progId);
    HGLOBAL d = QvCreateObjectDescriptor(p_->classGuid, h.cx, h.cy, 0, 0, type.c_str(), nullptr);
    if (!d) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = d;
    return S_OK;
  }
  // The native format, which QueryGetData accepts: the native data's bytes.
  HGLOBAL block =
      globalCopy(rec->nativeData.data, rec->nativeData.data ? rec->nativeData.count : 0);
  if (!block) return DV_E_FORMATETC;
  m->tymed = TYMED_HGLOBAL;
  m->hGlobal = block;
  return S_OK;
}

STDMETHODIMP DataObject::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* cookie) {
  if (!p_->dataHolder && FAILED(CreateDataAdviseHolder(&p_->dataHolder))) return E_OUTOFMEMORY;
  // The holder is given this data object so that it can fetch data from it for a sink, for
  // instance at once when the flags ask for a first notification.
  return p_->dataHolder->Advise(this, format, flags, sink, cookie);
}

STDMETHODIMP DataObject::DUnadvise(DWORD cookie) {
  return p_->dataHolder ? p_->dataHolder->Unadvise(cookie) : E_FAIL;
}

STDMETHODIMP DataObject::EnumDAdvise(IEnumSTATDATA** out) {
  return p_->dataHolder ? p_->dataHolder->EnumAdvise(out) : E_FAIL;
}

// ---- The toolkit's native layer ----------------------------------------------------

class Native : public TsOleServerNative {
 public:
  // The toolkit keeps the part as an untyped pointer, which the methods below cast back to Part,
  // so exactly a Part pointer must be returned. It is null when memory runs out, and the others
  // accept null.
  void* makeServerPart(TsOleServerRec* object) override { return new (std::nothrow) Part(object); }
  void serverNamesChanged(void* part) override {
    if (auto* p = static_cast<Part*>(part)) p->names();
  }
  void serverNotify(void* part, int value) override {
    if (auto* p = static_cast<Part*>(part)) p->notify(value);
  }
  void endServerPart(void* part) override {
    if (auto* p = static_cast<Part*>(part)) p->end();
  }
};

}  // namespace

void qvInstallOleServerNative() {
  // Static, because the toolkit is given its address and goes on using it after this function
  // returns. Installing again passes the same object.
  static Native native;
  tsSetOleServerNative(&native);
}

IUnknown* qvOleServerUnknown(TsOleServerRec* object) {
  auto* p = object ? static_cast<Part*>(object->comPart) : nullptr;
  if (!p) return nullptr;
  IUnknown* u = nullptr;
  // The caller receives a counted reference and must release it. It counts as a container's: if it
  // is the last one besides the record's, releasing it raises the released reason.
  p->query(IID_IUnknown, reinterpret_cast<void**>(&u));
  return u;
}

void qvSetOleServerPrompt(std::function<int()> p) { prompt() = std::move(p); }
