// The graphics window's embedded-object part over the client's OLE client
// item under Wine's OLE, embedding the tests' object: by ProgID (looked up
// in the registry), from the native bytes read back from another site and
// from a compound file; the extent in HIMETRIC, verbs, host names, text
// data, the object's change and close as the part's callback with reasons
// 10 and 7, and a closing save; the part drawn in a real window, hatched
// while the object is open; our own OLE server object embedded through a
// class factory of the test's own.
#include <gtest/gtest.h>

#include <ole2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "qv_oletestobject.h"
#include "qv_oleserver_win32.h"
#include "qv_olesite_win32.h"
#include "qortest.h"
#include "ts_binding.h"
#include "ts_calldata.h"
#include "ts_callback.h"
#include "ts_classes.h"
#include "ts_draw.h"
#include "ts_gpart.h"
#include "ts_names.h"
#include "ts_oleobj.h"
#include "ts_olesite.h"
#include "ts_toolkit.h"

namespace {

using qvtest::kTestObjectClsid;
using qvtest::TestFactory;
using qvtest::TestObject;

constexpr const wchar_t* kProgIdKey = L"Software\\Classes\\Qor.OleSiteTest";

std::vector<TsOleCallData>* g_calls = nullptr;
int callback(TsObjectRec*, TsPointer, TsPointer call) {
  if (g_calls) g_calls->push_back(*static_cast<TsOleCallData*>(call));
  return 0;
}

class QvOleSiteTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_EQ(S_OK, CoRegisterClassObject(kTestObjectClsid, &factory_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie_));
    // The ProgID names the class in the registry.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kProgIdKey) + L"\\CLSID").c_str(),
                                             0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    wchar_t text[64];
    StringFromGUID2(kTestObjectClsid, text, 64);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    tsToolkit = &toolkit_;
    qvInstallOleSiteNative();
    g_calls = &calls;
  }
  void TearDown() override {
    g_calls = nullptr;
    tsSetOleSiteNative(nullptr);
    tsToolkit = nullptr;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProgIdKey);
    CoRevokeClassObject(cookie_);
    OleUninitialize();
  }
  std::unique_ptr<TsOleSiteGPartRec> site(int id) {
    auto* p = dynamic_cast<TsOleSiteGPartRec*>(tsNewGPart(kTsGPartOleSite, id, nullptr));
    EXPECT_NE(p, nullptr);
    if (p) p->callback = new TsFunctionCallback(nullptr, callback, nullptr);
    return std::unique_ptr<TsOleSiteGPartRec>(p);
  }
  std::vector<int> reasons() {
    std::vector<int> r;
    for (const auto& c : calls) r.push_back(c.event);
    return r;
  }
  TestFactory factory_;
  DWORD cookie_ = 0;
  TsToolkit toolkit_;
  std::vector<TsOleCallData> calls;
};

TEST_F(QvOleSiteTest, EmbedByProgIdWorkItAndEmbedItsBytesAgain) {
  auto p = site(12);
  ASSERT_NE(p->item, nullptr);
  p->createFromProgId("Qor.OleSiteTest");
  ASSERT_TRUE(p->isCreated());
  TestObject* o = TestObject::last;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(p->embeddedObject(), static_cast<IOleObject*>(o));
  // The size goes to the object in HIMETRIC on the display.
  TsPoint pts[] = {{10, 10}, {96, 48}};
  p->setPoints(2, pts, nullptr);
  HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  const int cx = MulDiv(96, 2540, GetDeviceCaps(dc, LOGPIXELSX));
  const int cy = MulDiv(48, 2540, GetDeviceCaps(dc, LOGPIXELSY));
  DeleteDC(dc);
  ASSERT_FALSE(o->calls.empty());
  EXPECT_EQ(o->calls.back(), L"extent 1 " + std::to_wstring(cx) + L"x" + std::to_wstring(cy));
  p->setHostNames(nullptr, "Orders");
  EXPECT_EQ(o->calls.back(), L"names Tolm/Orders");
  // Verb 1 changes the object: reason 10 with the part's id comes back.
  o->calls.clear();
  p->doVerb(1);
  EXPECT_EQ(o->calls, (std::vector<std::wstring>{L"extent 1 " + std::to_wstring(cx) + L"x" +
                                                     std::to_wstring(cy),
                                                 L"verb 1"}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().event, 10);
  EXPECT_EQ(calls.back().subObject, 12);
  // A failing verb is swallowed.
  p->doVerb(7);
  EXPECT_TRUE(p->isCreated());
  // Opened in a window of its own, the object is drawn hatched.
  EXPECT_FALSE(p->item->isOpen());
  p->doVerb(OLEIVERB_OPEN);
  EXPECT_TRUE(p->item->isOpen());
  // Text goes in with its NUL and comes back as internal text.
  p->setData(1, "abc", 3);
  EXPECT_EQ(o->data[L"#1"], (std::vector<unsigned char>{'a', 'b', 'c', 0}));
  void* data = nullptr;
  int length = 0;
  p->getData(1, &data, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 4);
  EXPECT_STREQ(static_cast<char*>(data), "abc");
  TsRelease(data);
  // A format the object lacks: no bytes, length 0.
  p->getData(9, &data, &length);
  EXPECT_EQ(length, 0);
  // The whole object as native bytes, embedded in a second site.
  p->getData(0, &data, &length);
  ASSERT_NE(data, nullptr);
  ASSERT_GT(length, 0);
  auto q = site(13);
  q->createFromData(data, length);
  TsRelease(data);
  ASSERT_TRUE(q->isCreated());
  EXPECT_EQ(std::string(TestObject::last->contents.begin(), TestObject::last->contents.end()),
            "edited");
  // A second create is refused: the object stays.
  TestObject* second = TestObject::last;
  q->createFromProgId("Qor.OleSiteTest");
  EXPECT_EQ(TestObject::last, second);
  // Releasing closes the object, saving it when dirty; its close comes
  // back as reason 7.
  calls.clear();
  o->contents.assign({'s', 'a', 'v', 'e', 'd'});
  o->dirty = true;
  p->release();
  EXPECT_EQ(reasons(), std::vector<int>{7});
  EXPECT_FALSE(o->dirty);
  EXPECT_FALSE(p->isCreated());
}

// A canvas straight on a window's device context through the toolkit's
// drawing primitives (the parts' window canvas wants a realized widget):
// what the embedded-object part draws with.
class DcCanvas : public TsGCanvas {
 public:
  explicit DcCanvas(HDC dc) : dc_(dc) {}
  void drawLine(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void drawRectangle(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void fillRectangle(const TsGCRec& gc, const TsGRect*, int x, int y, int w, int h) override {
    TsGCRec copy(gc);
    TsFillRectangle(dc_, &copy, x, y, w, h);
  }
  void drawLines(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void fillPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawArc(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void drawPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillEllipse(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void fillRectangleMasked(const TsGCRec& gc, const TsGRect*, int x, int y, int w, int h) override {
    TsGCRec copy(gc);
    TsFillRectangleMasked(dc_, &copy, x, y, w, h);
  }
  void* deviceContext() override { return dc_; }

 private:
  HDC dc_;
};

// The part drawn in a real window: the frame with a plain inside while
// the object is in place, hatched once the object has opened in a window
// of its own.
TEST_F(QvOleSiteTest, DrawnInAWindowHatchedWhenOpen) {
  HWND w = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 40, 40, 200, 120,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(w, nullptr);
  auto p = site(21);
  p->createFromProgId("Qor.OleSiteTest");
  ASSERT_TRUE(p->isCreated());
  TsPoint pts[] = {{10, 10}, {120, 80}};
  p->setPoints(2, pts, nullptr);
  // Pixels inside the frame (two pixels off its edges) that are not white.
  auto marked = [&] {
    HDC dc = GetDC(w);
    // The window's background, as the graphics window erases it.
    const RECT all{0, 0, 200, 120};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DcCanvas canvas(dc);
    p->draw(&canvas, tsGRectOf(0, 0, 200, 120), RGB(255, 255, 255), 0);
    GdiFlush();
    // The window's pixels read back in one copy (top-down, 32 bits).
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 120);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 200, 120, dc, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 200;
    info.bmiHeader.biHeight = -120;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(200 * 120);
    GetDIBits(memory, bitmap, 0, 120, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(w, dc);
    auto white = [&](int x, int y) { return (pixels[y * 200 + x] & 0xFFFFFF) == 0xFFFFFF; };
    int n = 0;
    for (int y = 12; y < 88; ++y)
      for (int x = 12; x < 128; ++x)
        if (!white(x, y)) ++n;
    const bool edge = !white(10, 40);
    return std::make_pair(edge, n);
  };
  const auto inPlace = marked();
  EXPECT_TRUE(inPlace.first);
  EXPECT_EQ(inPlace.second, 0);
  p->doVerb(OLEIVERB_OPEN);
  const auto open = marked();
  EXPECT_TRUE(open.first);
  EXPECT_GT(open.second, 100);
  p.reset();
  DestroyWindow(w);
}

// Our own OLE server object as what a site embeds: a class factory of the
// test's own makes a server record and hands out its COM part.
const CLSID kServerClsid = {0x6f0a7c22, 0x5b1e, 0x4c2a, {0x9d, 0x3e, 0x2a, 0x61, 0xb0, 0xc0, 0xe2, 0x43}};
constexpr const wchar_t* kServerProgIdKey = L"Software\\Classes\\Qor.OleSiteServer";

class ServerFactory : public IClassFactory {
 public:
  std::vector<TsOleServerRec*> made;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    static char bytes[] = "chart";
    TsCountedData native{5, bytes};
    TsArg args[] = {{TsN_name, reinterpret_cast<TsArgVal>("Orders Chart")},
                    {TsN_nativeData, reinterpret_cast<TsArgVal>(&native)}};
    auto* o = static_cast<TsOleServerRec*>(
        tsCreateObject("server", &tsOleServerClassRec, nullptr, args, 2));
    made.push_back(o);
    IUnknown* u = qvOleServerUnknown(o);
    return u ? u->QueryInterface(iid, out) : E_OUTOFMEMORY;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

TEST_F(QvOleSiteTest, EmbedsOurOwnServerObject) {
  qvInstallOleServerNative();
  ServerFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, CoRegisterClassObject(kServerClsid, &factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                           (std::wstring(kServerProgIdKey) + L"\\CLSID").c_str(), 0,
                                           nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  wchar_t text[64];
  StringFromGUID2(kServerClsid, text, 64);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  {
    auto p = site(31);
    p->createFromProgId("Qor.OleSiteServer");
    ASSERT_TRUE(p->isCreated());
    ASSERT_EQ(factory.made.size(), 1u);
    TsOleServerRec* o = factory.made[0];
    // The server's data, saved into the site's storage, comes back as
    // native bytes a second site embeds again.
    void* data = nullptr;
    int length = 0;
    p->getData(0, &data, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(length, 0);
    auto q = site(32);
    q->createFromData(data, length);
    TsRelease(data);
    EXPECT_TRUE(q->isCreated());
    // The server's notices as the site hears them: a change is reason 10,
    // showing in its own window opens it, the close is reason 7.
    const struct {
      int notify;
      std::vector<int> reasons;
      bool open;
    } rows[] = {{1, {10}, false}, {7, {}, true}, {8, {}, false}, {3, {7}, false}};
    for (const auto& row : rows) {
      calls.clear();
      TsArg args[] = {{TsN_oleNotify, static_cast<TsArgVal>(row.notify)}};
      o->setValues(args, 1);
      EXPECT_EQ(reasons(), row.reasons) << row.notify;
      EXPECT_EQ(p->item->isOpen(), row.open) << row.notify;
    }
  }
  for (TsOleServerRec* o : factory.made) o->destroy();
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServerProgIdKey);
  CoRevokeClassObject(cookie);
  tsSetOleServerNative(nullptr);
}

TEST_F(QvOleSiteTest, UnknownProgIdsAndBadBytesCreateNothing) {
  auto p = site(1);
  p->createFromProgId("Qor.NoSuchClass");
  EXPECT_FALSE(p->isCreated());
  const unsigned char junk[] = {0xd0, 0xcf, 0x11, 0xe0, 1, 2, 3};
  p->createFromData(junk, sizeof junk);
  EXPECT_FALSE(p->isCreated());
  p->createFromFileName("C:\\no\\such\\file.doc");
  EXPECT_FALSE(p->isCreated());
  void* data = nullptr;
  int length = 0;
  p->getData(1, &data, &length);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(data, nullptr);
}

TEST_F(QvOleSiteTest, EmbedFromAFile) {
  // A compound file of the test object's class.
  qortest::TempDir dir;
  const std::wstring path = (dir.path() / "site.tst").wstring();
  IStorage* stg = nullptr;
  ASSERT_EQ(S_OK, StgCreateDocfile(path.c_str(),
                                   STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg));
  WriteClassStg(stg, kTestObjectClsid);
  IStream* s = nullptr;
  stg->CreateStream(L"Contents", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  s->Write("from file", 9, nullptr);
  s->Release();
  stg->Commit(STGC_DEFAULT);
  stg->Release();
  auto p = site(3);
  const std::string narrow(path.begin(), path.end());
  p->createFromFileName(narrow.c_str());
  ASSERT_TRUE(p->isCreated());
  EXPECT_EQ(std::string(TestObject::last->contents.begin(), TestObject::last->contents.end()),
            "from file");
  // Its bytes come back as the part's native data.
  void* data = nullptr;
  int length = 0;
  p->getData(0, &data, &length);
  EXPECT_NE(data, nullptr);
  EXPECT_GT(length, 0);
  TsRelease(data);
  p.reset();
}

}  // namespace
