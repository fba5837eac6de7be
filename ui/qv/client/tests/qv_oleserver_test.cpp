// The OLE server object under Wine's ole32, reached as a container reaches
// it: a small in-process container harness with a recording client site
// and advise sink, storages on global memory. The "CONTENTS" stream in and
// out (lengths beyond the stream, short data, storages without it), the
// verbs, Close's prompt behind its seam, the "oleNotify" values, the data
// formats, and a destroy while a container still holds the object.
#include <gtest/gtest.h>

#include <objbase.h>
#include <ole2.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "qv_olehelp_win32.h"
#include "qv_oleserver_win32.h"
#include "ts_callback.h"
#include "ts_calldata.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_olecontents.h"
#include "ts_oleobj.h"

namespace {

// What the container hears, in order.
std::vector<std::string> g_heard;

// One object plays both the container's site and its sink, and both write to g_heard, so a single
// list shows how site calls and notifications interleave.
class Site final : public IOleClientSite, public IAdviseSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Both bases derive from IUnknown, so a plain conversion would be ambiguous. IUnknown is
    // answered through the IOleClientSite base each time, because COM compares objects by that
    // pointer.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
      *out = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IAdviseSink))
      *out = static_cast<IAdviseSink*>(this);
    else
      return E_NOINTERFACE;
    // Counted only once an interface has been handed out; the E_NOINTERFACE path leaves before
    // this with a null pointer.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Does not delete at zero: the site is a member of the fixture, and the count exists only to be
  // checked.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP SaveObject() override { return hear("SaveObject"); }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
    *m = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return hear("ShowObject"); }
  STDMETHODIMP OnShowWindow(BOOL show) override {
    return hear(show ? "OnShowWindow(true)" : "OnShowWindow(false)");
  }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override { hear("OnDataChange"); }
  // Not recorded, so a view change does not disturb the exact lists the tests compare.
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) override { hear("OnRename"); }
  STDMETHODIMP_(void) OnSave() override { hear("OnSave"); }
  STDMETHODIMP_(void) OnClose() override { hear("OnClose"); }
  // Starts at 1 for the fixture's own share. When the server has let go of the site, the count is
  // back at 1, not 0.
  ULONG refs = 1;

 private:
  // Returns S_OK so that the HRESULT methods can record and answer in one statement; the void ones
  // drop the result.
  static HRESULT hear(const char* what) {
    g_heard.push_back(what);
    return S_OK;
  }
};

// The stream image the tests expect: a four-byte length, then the data. "12345" gives 9 bytes, an
// empty text gives 4.
std::string contents(const std::string& data) {
  return tsContentsBytes(data.data(), static_cast<std::uint32_t>(data.size()));
}

// A storage on global memory holding a "CONTENTS" stream of BYTES (none
// when BYTES is null).
IStorage* storageWith(const std::string* bytes) {
  // The caller owns the returned reference. A null BYTES and an empty string differ: the first
  // gives no stream at all, the second a stream of no bytes.
  IStorage* s = QvCreateMemoryStorage();
  if (!s || !bytes) return s;
  IStream* stream = nullptr;
  if (SUCCEEDED(s->CreateStream(L"CONTENTS", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                0, &stream))) {
    ULONG put = 0;
    stream->Write(bytes->data(), static_cast<ULONG>(bytes->size()), &put);
    // The stream was created for exclusive use, so it has to be closed here or a later Load could
    // not open it.
    stream->Release();
  }
  return s;
}

std::string streamBytes(IStorage* s) {
  IStream* stream = nullptr;
  if (FAILED(s->OpenStream(L"CONTENTS", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
    return "<none>";
  std::string out;
  char block[4096];
  // Read reports the end of the stream as a success with a count of 0, so the loop has to look at
  // the count as well as the result.
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(block, sizeof block, &got)) && got > 0) out.append(block, got);
  stream->Release();
  return out;
}

// Keeps each server object in objects and each interface reference in held, and gives both back in
// TearDown. The pointers ole, persist and dataObject own nothing themselves; they name the
// interfaces of the object made last.
class QvOleServerWine : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    qvInstallOleServerNative();
    // The list is global and outlives a fixture, so what an earlier test heard must go.
    g_heard.clear();
  }
  void TearDown() override {
    // Interfaces go first, then the records, and only then the native layer and OLE that serve
    // them. A test that releases or destroys early must empty the matching vector, or this would
    // do it a second time.
    for (auto* u : held) u->Release();
    for (auto* o : objects) o->destroy();
    qvSetOleServerPrompt(nullptr);
    tsSetOleServerNative(nullptr);
    OleUninitialize();
  }
  static int onReason(TsObjectRec*, TsPointer client, TsPointer call) {
    const auto* d = static_cast<TsOleCallData*>(call);
    static_cast<QvOleServerWine*>(client)->reasons.push_back({d->event, d->status});
    return 0;
  }
  // A server object named "Orders Chart" holding DATA, and its interfaces.
  TsOleServerRec* make(const std::string& data = std::string()) {
    // Empty DATA goes in as a null pointer with count 0. The count gives the length, so data with
    // zero bytes inside is passed whole.
    TsCountedData native{static_cast<std::uint32_t>(data.size()),
                         const_cast<char*>(data.empty() ? nullptr : data.data())};
    TsArg args[] = {{TsN_name, reinterpret_cast<TsArgVal>("Orders Chart")},
                    {TsN_nativeData, reinterpret_cast<TsArgVal>(&native)},
                    {TsN_maxWidth, 96},
                    {TsN_maxHeight, 48}};
    // The 4 is the number of entries in args and has to change with them.
    auto* o = static_cast<TsOleServerRec*>(
        tsCreateObject("server", &tsOleServerClassRec, nullptr, args, 4));
    o->addCallback(TsN_callback, new TsFunctionCallback(o, onReason, this));
    objects.push_back(o);
    // The call hands over a counted reference, so it joins held like the ones from QueryInterface.
    IUnknown* u = qvOleServerUnknown(o);
    EXPECT_NE(u, nullptr);
    held.push_back(u);
    // Each call of make points these three at the new object. A test that still needs an earlier
    // object's interfaces must use them before calling make again, or keep its own copy.
    u->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
    u->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist));
    u->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&dataObject));
    held.push_back(ole);
    held.push_back(persist);
    held.push_back(dataObject);
    return o;
  }
  static std::string native(TsOleServerRec* o) {
    // Built from pointer and count, as the data may contain zero bytes; a null pointer becomes an
    // empty string.
    return o->nativeData.data
               ? std::string(static_cast<char*>(o->nativeData.data), o->nativeData.count)
               : std::string();
  }

  std::vector<TsOleServerRec*> objects;
  std::vector<IUnknown*> held;
  IOleObject* ole = nullptr;
  IPersistStorage* persist = nullptr;
  IDataObject* dataObject = nullptr;
  std::vector<std::pair<int, int>> reasons;
  Site site;
};

// Each row loads into a new object that already holds "old data", so an empty result after a
// refused load shows that the old bytes were dropped too, not merely left alone.
TEST_F(QvOleServerWine, LoadKeepsTheContentsOnlyWhenTheWholeStreamArrived) {
  const std::string five = contents("12345");
  const std::string shortData = five.substr(0, 7);  // length 5, 3 bytes
  // A length of 4294967295 with four bytes behind it. "abcd" is added separately because its
  // letters are hex digits and would be read as part of the last escape.
  const std::string huge = std::string("\xff\xff\xff\xff", 4) + "abcd";
  const std::string empty = contents("");
  // Two of the four length bytes. The explicit 2 is needed, since the string would otherwise end
  // before the zero byte.
  const std::string header("\x05\x00", 2);
  const struct {
    const char* name;
    const std::string* bytes;
    HRESULT answer;
    const char* kept;
  } rows[] = {
      {"length 5, 5 bytes", &five, S_OK, "12345"},
      {"length 5, 3 bytes", &shortData, STG_E_READFAULT, ""},
      {"length 2^32-1", &huge, STG_E_READFAULT, ""},
      {"length 0", &empty, S_OK, ""},
      {"short header", &header, STG_E_READFAULT, ""},
      {"no CONTENTS stream", nullptr, STG_E_READFAULT, ""},
  };
  for (const auto& row : rows) {
    reasons.clear();
    TsOleServerRec* o = make("old data");
    IStorage* s = storageWith(row.bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(persist->Load(s), row.answer) << row.name;
    EXPECT_EQ(native(o), row.kept) << row.name;
    if (row.answer == S_OK) {
      // The status of reason 5 is the number of bytes loaded: 5 for "12345", 0 for the empty
      // contents.
      EXPECT_EQ(reasons,
                (std::vector<std::pair<int, int>>{{5, static_cast<int>(std::strlen(row.kept))}}))
          << row.name;
      // Held now: a second load is refused.
      EXPECT_EQ(persist->Load(s), E_UNEXPECTED) << row.name;
    } else {
      EXPECT_TRUE(reasons.empty()) << row.name;
    }
    s->Release();
  }
  // persist belongs to the last row's object, whose load was refused, so the E_UNEXPECTED of an
  // object that already holds a storage does not come into play here.
  EXPECT_EQ(persist->Load(nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(persist->InitNew(nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(persist->Save(nullptr, FALSE), STG_E_INVALIDPOINTER);
}

TEST_F(QvOleServerWine, SaveWritesTheLengthAndTheDataAndInitNewHoldsItsStorage) {
  make();
  IStorage* s = storageWith(nullptr);
  // FALSE says that this is not the object's own storage, so no InitNew or Load is needed first.
  ASSERT_EQ(persist->Save(s, FALSE), S_OK);
  EXPECT_EQ(streamBytes(s), std::string(4, '\0'));  // no data: the length 0 alone
  s->Release();

  TsOleServerRec* o = make("chart bytes");
  s = storageWith(nullptr);
  ASSERT_EQ(persist->InitNew(s), S_OK);
  EXPECT_EQ(persist->InitNew(s), E_UNEXPECTED);
  // Saved into the held stream, a shorter save leaves nothing behind.
  ASSERT_EQ(persist->Save(s, TRUE), S_OK);
  EXPECT_EQ(streamBytes(s), "<none>");  // held open exclusively by the object
  // Makes the object close its stream; only then can streamBytes open it.
  EXPECT_EQ(persist->HandsOffStorage(), S_OK);
  EXPECT_EQ(streamBytes(s), contents("chart bytes"));
  // The stream holds 15 bytes at this point, 4 for the length and 11 of data. The save of "abc"
  // must cut it to 7; otherwise "rt bytes" would remain at the end and the comparison would fail.
  TsCountedData shorter{3, const_cast<char*>("abc")};
  TsArg args[] = {{TsN_nativeData, reinterpret_cast<TsArgVal>(&shorter)}};
  o->setValues(args, 1);
  // After HandsOffStorage the object has no storage; this gives it back, so that the next Save can
  // go to its own storage again.
  ASSERT_EQ(persist->SaveCompleted(s), S_OK);
  ASSERT_EQ(persist->Save(s, TRUE), S_OK);
  persist->HandsOffStorage();
  EXPECT_EQ(streamBytes(s), contents("abc"));
  s->Release();

  // A megabyte through Save and a second object's Load.
  std::string mega(1 << 20, '\0');
  // i * 7 repeats every 256 bytes, so i >> 9 shifts the pattern by one each 512 bytes: byte 0 is
  // 0, byte 512 is 1. Exchanged or repeated blocks therefore show up.
  for (std::size_t i = 0; i < mega.size(); ++i) mega[i] = static_cast<char>(i * 7 + (i >> 9));
  make(mega);
  s = storageWith(nullptr);
  ASSERT_EQ(persist->Save(s, FALSE), S_OK);
  TsOleServerRec* loaded = make();
  ASSERT_EQ(persist->Load(s), S_OK);
  // Compared inside EXPECT_TRUE so that a failure does not print a megabyte twice.
  EXPECT_TRUE(native(loaded) == mega);
  persist->HandsOffStorage();
  s->Release();
}

TEST_F(QvOleServerWine, VerbsAndCloseRaiseTheirReasons) {
  TsOleServerRec* o = make();
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  // The known verbs run from OLEIVERB_HIDE (-3) to OLEIVERB_PRIMARY (0), so -4 and 1 are the
  // nearest values outside. OLEOBJ_S_INVALIDVERB is a success code, which is why the exact answer
  // is compared.
  const struct {
    LONG verb;
    HRESULT answer;
    std::vector<std::pair<int, int>> reasons;
    std::vector<std::string> heard;
  } verbs[] = {
      {1, OLEOBJ_S_INVALIDVERB, {}, {}},
      {-4, OLEOBJ_S_INVALIDVERB, {}, {}},
      {LONG_MIN, OLEOBJ_S_INVALIDVERB, {}, {}},
      {OLEIVERB_HIDE, S_OK, {{4, 0}}, {"OnShowWindow(false)"}},
      {OLEIVERB_PRIMARY, S_OK, {{3, 0}}, {"ShowObject", "OnShowWindow(true)"}},
      {OLEIVERB_SHOW, S_OK, {{3, 0}}, {"ShowObject", "OnShowWindow(true)"}},
      {OLEIVERB_OPEN, S_OK, {{3, 0}}, {"ShowObject", "OnShowWindow(true)"}},
  };
  for (const auto& row : verbs) {
    reasons.clear();
    g_heard.clear();
    EXPECT_EQ(ole->DoVerb(row.verb, nullptr, &site, 0, nullptr, nullptr), row.answer) << row.verb;
    EXPECT_EQ(reasons, row.reasons) << row.verb;
    EXPECT_EQ(g_heard, row.heard) << row.verb;
  }
  EXPECT_EQ(ole->SetHostNames(L"Report Writer", L"June.doc"), S_OK);
  EXPECT_STREQ(o->appName, "Report Writer");
  EXPECT_STREQ(o->docName, "June.doc");

  // Close with the prompt on a modified object: Cancel stops it (no
  // reason 7), Yes saves and closes.
  TsArg modified[] = {{TsN_modified, 1}};
  o->setValues(modified, 1);
  // OnSave comes through this advisory connection, not through the client site; without it the
  // IDYES row would hear only "SaveObject".
  DWORD cookie = 0;
  ASSERT_EQ(ole->Advise(&site, &cookie), S_OK);
  // The rows run on one object in this order, and "modified" is not set again between them.
  const struct {
    int answer;
    HRESULT result;
    std::vector<std::string> heard;
  } prompts[] = {{IDCANCEL, OLE_E_PROMPTSAVECANCELLED, {}},
                 {IDNO, S_OK, {}},
                 {IDYES, S_OK, {"SaveObject", "OnSave"}}};
  for (const auto& row : prompts) {
    reasons.clear();
    g_heard.clear();
    // Answers in place of the user. The function refers to this pass's row, so it must not be
    // called after the loop; the next pass replaces it and TearDown removes it.
    qvSetOleServerPrompt([&] { return row.answer; });
    EXPECT_EQ(ole->Close(OLECLOSE_PROMPTSAVE), row.result) << row.answer;
    EXPECT_EQ(g_heard, row.heard) << row.answer;
    EXPECT_EQ(reasons.size(), row.result == S_OK ? 1u : 0u) << row.answer;
    if (!reasons.empty()) {
      EXPECT_EQ(reasons[0].first, 7);
    }
  }
  // HRESULT is signed and failures are negative, hence the cast before comparing with the unsigned
  // constant.
  EXPECT_EQ(static_cast<unsigned long>(OLE_E_PROMPTSAVECANCELLED), 0x8004000Cul);
  EXPECT_EQ(ole->Unadvise(cookie), S_OK);
  ole->SetClientSite(nullptr);
}

TEST_F(QvOleServerWine, OleNotifyCarriesOutEachValueOnceInItsOrder) {
  TsOleServerRec* o = make();
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  DWORD cookie = 0, dataCookie = 0;
  ASSERT_EQ(ole->Advise(&site, &cookie), S_OK);
  // Format 0 with TYMED_NULL asks for changes of any format, and ADVF_NODATA for the notice alone,
  // without rendered data.
  FORMATETC any{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
  ASSERT_EQ(dataObject->DAdvise(&any, ADVF_NODATA, &site, &dataCookie), S_OK);
  // 3 runs last, out of number order, because it ends in OnClose. 4 reaches neither site nor sink,
  // just like the values outside the range.
  const struct {
    int value;
    std::vector<std::string> heard;
  } rows[] = {
      {1, {"OnDataChange"}},
      {2, {"OnSave"}},
      {4, {}},
      {5, {"SaveObject"}},
      {6, {"ShowObject"}},
      {7, {"OnShowWindow(true)"}},
      {8, {"OnShowWindow(false)"}},
      {0, {}},
      {-1, {}},
      {9, {}},
      {INT_MAX, {}},
      {INT_MIN, {}},
      {3, {"SaveObject", "OnShowWindow(false)", "OnClose"}},
  };
  for (const auto& row : rows) {
    g_heard.clear();
    TsArg args[] = {{TsN_oleNotify, static_cast<TsArgVal>(row.value)}};
    o->setValues(args, 1);
    // Checked straight after setValues with no message loop between, so the value has to be
    // carried out within the request.
    EXPECT_EQ(g_heard, row.heard) << row.value;
  }
  // Named twice in one request: carried out twice.
  g_heard.clear();
  TsArg twice[] = {{TsN_oleNotify, 6}, {TsN_oleNotify, 6}};
  o->setValues(twice, 2);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"ShowObject", "ShowObject"}));
  dataObject->DUnadvise(dataCookie);
  ole->Unadvise(cookie);
  ole->SetClientSite(nullptr);
}

TEST_F(QvOleServerWine, TheFormatsQueryAndGetDataAgreeOn) {
  TsOleServerRec* o = make("native!");
  // The native format goes by the object's name, the one make sets. Registering a name again
  // returns the same number, so this is the number the object uses.
  const UINT nativeFormat = RegisterClipboardFormatW(L"Orders Chart");
  const UINT embed = RegisterClipboardFormatW(L"Embed Source");
  const UINT descriptor = RegisterClipboardFormatW(L"Object Descriptor");
  // The first four rows are the accepted combinations. The others are refused for one reason each:
  // the icon aspect, a wrong medium for the native format, a wrong medium for Embed Source, and a
  // format not offered.
  const struct {
    UINT format;
    DWORD aspect, tymed;
    HRESULT query;
  } rows[] = {
      {CF_METAFILEPICT, DVASPECT_CONTENT, TYMED_MFPICT, S_OK},
      {nativeFormat, DVASPECT_CONTENT, TYMED_HGLOBAL, S_OK},
      {embed, DVASPECT_CONTENT, TYMED_ISTORAGE, S_OK},
      {descriptor, DVASPECT_CONTENT, TYMED_HGLOBAL, S_OK},
      {CF_METAFILEPICT, DVASPECT_ICON, TYMED_MFPICT, S_FALSE},
      {nativeFormat, DVASPECT_CONTENT, TYMED_ISTREAM, S_FALSE},
      {embed, DVASPECT_CONTENT, TYMED_HGLOBAL, S_FALSE},
      {CF_TEXT, DVASPECT_CONTENT, TYMED_HGLOBAL, S_FALSE},
  };
  for (const auto& row : rows) {
    FORMATETC f{static_cast<CLIPFORMAT>(row.format), nullptr, row.aspect, -1, row.tymed};
    EXPECT_EQ(dataObject->QueryGetData(&f), row.query) << row.format;
    STGMEDIUM m{};
    // QueryGetData refuses with S_FALSE, which counts as success, but GetData has to fail
    // outright; the two are therefore matched by exact value.
    const HRESULT got = dataObject->GetData(&f, &m);
    // Whatever the query accepts, the data object renders.
    EXPECT_EQ(got, row.query == S_OK ? S_OK : DV_E_FORMATETC) << row.format;
    if (SUCCEEDED(got)) ReleaseStgMedium(&m);
  }

  // The native format's bytes.
  FORMATETC nf{static_cast<CLIPFORMAT>(nativeFormat), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(dataObject->GetData(&nf, &m), S_OK);
  // Takes exactly 7 bytes, the length of "native!", as a global memory block may be larger than
  // its data and carries no terminator.
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(m.hGlobal)), 7), "native!");
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);

  // The Object Descriptor after SetExtent carries the size set.
  SIZEL size{2540, 1270};
  EXPECT_EQ(ole->SetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(ole->SetExtent(DVASPECT_ICON, &size), E_FAIL);
  SIZEL back{};
  ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &back), S_OK);
  // Converted rather than written as fixed numbers, because the pixel count depends on the
  // screen's resolution.
  const SIZE pixels = QvHimetricToPixels(SIZE{2540, 1270});
  EXPECT_EQ(o->maxWidth, static_cast<std::uint32_t>(pixels.cx));
  EXPECT_EQ(o->maxHeight, static_cast<std::uint32_t>(pixels.cy));
  FORMATETC df{static_cast<CLIPFORMAT>(descriptor), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  ASSERT_EQ(dataObject->GetData(&df, &m), S_OK);
  const auto* od = static_cast<OBJECTDESCRIPTOR*>(GlobalLock(m.hGlobal));
  // Compared with what GetExtent returns instead of the size set, so rounding to whole pixels does
  // not matter.
  EXPECT_EQ(od->sizel.cx, back.cx);
  EXPECT_EQ(od->sizel.cy, back.cy);
  EXPECT_EQ(od->dwStatus, 1u);
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);

  // The metafile picture's extent in HIMETRIC.
  FORMATETC mf{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  ASSERT_EQ(dataObject->GetData(&mf, &m), S_OK);
  // The handle is global memory holding a METAFILEPICT, not the metafile itself, so it is locked
  // to reach the fields.
  const auto* pict = static_cast<METAFILEPICT*>(GlobalLock(m.hMetaFilePict));
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, back.cx);
  EXPECT_NE(pict->hMF, nullptr);
  GlobalUnlock(m.hMetaFilePict);
  ReleaseStgMedium(&m);

  // The Embed Source storage, loaded again by a second object.
  FORMATETC ef{static_cast<CLIPFORMAT>(embed), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  ASSERT_EQ(dataObject->GetData(&ef, &m), S_OK);
  // From here persist means the copy's interface; the storage in m still comes from the first
  // object.
  TsOleServerRec* copy = make();
  EXPECT_EQ(persist->Load(m.pstg), S_OK);
  EXPECT_EQ(native(copy), "native!");
  // The copy lets go of the storage before the medium, which owns it, is released.
  persist->HandsOffStorage();
  ReleaseStgMedium(&m);
}

TEST_F(QvOleServerWine, ADestroyedObjectAnswersItsContainerWithoutItsRecord) {
  TsOleServerRec* o = make("x");
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  // The container's last release: reason 11, the object stays.
  for (auto* u : held) u->Release();
  // Emptied because TearDown would release the same references again.
  held.clear();
  // Four references were given back, yet reason 11 comes once, with the last of them.
  EXPECT_EQ(reasons, (std::vector<std::pair<int, int>>{{11, 0}}));

  // The record can still hand out its interfaces after the container has let go of them all.
  IUnknown* u = qvOleServerUnknown(o);
  ASSERT_NE(u, nullptr);
  IOleObject* still = nullptr;
  IPersistStorage* persistStill = nullptr;
  u->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&still));
  u->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persistStill));
  // still and persistStill each hold a reference of their own and keep the part alive past the
  // destroy.
  u->Release();
  o->destroy();
  // o is destroyed already, so TearDown must not find it here.
  objects.clear();
  EXPECT_EQ(site.refs, 1u);  // the client site was let go
  // The part outlives its record: calls answer without it.
  EXPECT_EQ(still->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(still->SetHostNames(L"a", L"b"), E_UNEXPECTED);
  EXPECT_EQ(still->Close(OLECLOSE_NOSAVE), E_UNEXPECTED);
  // A real storage, so that E_UNEXPECTED is due to the lost record and not to a null argument,
  // which has its own answer.
  IStorage* s = storageWith(nullptr);
  EXPECT_EQ(persistStill->Save(s, FALSE), E_UNEXPECTED);
  EXPECT_EQ(persistStill->Load(s), E_UNEXPECTED);
  s->Release();
  persistStill->Release();
  // The last reference: a count of 0 shows that neither the destroy nor the refused calls left one
  // behind.
  EXPECT_EQ(still->Release(), 0u);
}

}  // namespace
