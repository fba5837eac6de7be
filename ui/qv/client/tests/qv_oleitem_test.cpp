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
#include "qv_oletestobject.h"
#include "ts_binding.h"
#include "ts_capture.h"
#include "ts_toolkit.h"

namespace {

using qvtest::kTestObjectClsid;
using qvtest::nativeBytes;
using qvtest::TestFactory;
using qvtest::TestObject;

// The site part: its callbacks and invalidations, recorded.
class Part : public QvOleSitePart {
 public:
  std::vector<QvOleCallData> calls;
  int invalidated = 0;
  long partId() const override { return 42; }
  void runCallbacks(const QvOleCallData& d) override { calls.push_back(d); }
  void invalidate() override { ++invalidated; }
};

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
