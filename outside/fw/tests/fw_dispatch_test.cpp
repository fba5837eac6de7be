// Dispatch drivers against a standard font object, and the server-class
// registration with its templates, under a test key of the user's hive.
#include <gtest/gtest.h>

#include <olectl.h>

#include "fw_dispatch.h"

namespace {

// Checks two separate parts of the framework: the expansion and registry writing of server-class
// templates, and property access through a dispatch driver. The ServerClass fixture gives its test
// a private key under HKEY_CURRENT_USER, passes it as the root to register and unregister, and
// reads results back through value(). The expansion test needs no registry at all. The driver test
// runs against the system's own OLE font object, so it brackets its work with OleInitialize and
// OleUninitialize.
TEST(FwServerTemplate, Expansion) {
  // %1 stands for the class id, %2 for the ProgID and %3 for the program path. Any other use of a
  // percent sign must fail, so "100%", "%4" and "%%1" are all rejected; doubling the sign is no
  // escape.
  struct Case {
    const wchar_t* text;
    bool ok;
    const wchar_t* out;
  } cases[] = {
      {L"CLSID\\%1\\LocalServer32", true, L"CLSID\\{C}\\LocalServer32"},
      {L"%2\\CLSID", true, L"Tolm.X\\CLSID"},
      {L"\"%3\" /Automation ", true, L"\"C:\\p q\\qv.exe\" /Automation "},
      {L"%1%2%3", true, L"{C}Tolm.XC:\\p q\\qv.exe"},
      {L"no templates", true, L"no templates"},
      {L"100%", false, L""},
      {L"%4", false, L""},
      {L"%%1", false, L""},
  };
  for (const Case& c : cases) {
    fw::String out;
    EXPECT_EQ(fw::expandServerTemplate(c.text, L"{C}", L"Tolm.X", L"C:\\p q\\qv.exe", &out), c.ok)
        << fw::narrow(c.text);
    if (c.ok) {
      EXPECT_EQ(out, c.out) << fw::narrow(c.text);
    }
  }
}

class ServerClass : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &root_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    RegDeleteKeyW(HKEY_CURRENT_USER, kRoot);
  }
  fw::String value(const wchar_t* key) {
    wchar_t text[1024] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(root_, key, nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
      return L"<none>";
    return text;
  }
  static constexpr const wchar_t* kRoot = L"Software\\QorTest\\ServerClass";
  HKEY root_ = nullptr;
};

TEST_F(ServerClass, WritesTheTemplatesAndRemovesTheClass) {
  const CLSID id = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  const fw::String text = L"{12345678-1234-1234-0102-030405060708}";
  // The file name is a literal tail: a '%' in it is no template.
  ASSERT_TRUE(fw::registerServerClass(
      id, L"Tolm.Application.Temp.000007", L"Tolm Application",
      {{L"CLSID\\%1\\LocalServer32", L"\"%3\" /Automation ", L"\"C:\\a 100%1.qvc\""},
       {L"CLSID\\%1\\ProgID", L"%2"},
       {L"CLSID\\%1\\InprocHandler32", L"ole32.dll"},
       {L"%2\\CLSID", L"%1"}},
      root_));
  wchar_t me[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, me, MAX_PATH);
  // %3 became the path of the running test program, while the tail was appended unexpanded: its
  // "%1" is still there.
  EXPECT_EQ(value((L"CLSID\\" + text + L"\\LocalServer32").c_str()),
            L"\"" + fw::String(me) + L"\" /Automation \"C:\\a 100%1.qvc\"");
  EXPECT_EQ(value((L"CLSID\\" + text + L"\\ProgID").c_str()), L"Tolm.Application.Temp.000007");
  EXPECT_EQ(value((L"CLSID\\" + text).c_str()), L"Tolm Application");
  EXPECT_EQ(value(L"Tolm.Application.Temp.000007\\CLSID"), text);
  ASSERT_TRUE(fw::unregisterServerClass(text, L"Tolm.Application.Temp.000007", root_));
  EXPECT_EQ(value((L"CLSID\\" + text + L"\\ProgID").c_str()), L"<none>");
  EXPECT_EQ(value(L"Tolm.Application.Temp.000007\\CLSID"), L"<none>");
  HKEY classes = nullptr;
  EXPECT_EQ(RegOpenKeyExW(root_, L"CLSID", 0, KEY_READ, &classes), ERROR_SUCCESS);  // kept
  RegCloseKey(classes);

  // A ProgID naming another key is refused; a removal never leaves its
  // own keys for a path.
  EXPECT_FALSE(fw::registerServerClass(id, L"..\\Other", L"d", {}, root_));
  EXPECT_FALSE(fw::registerServerClass(id, L"A%2", L"d", {}, root_));
  HKEY other = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root_, L"Keep\\Me", 0, nullptr, 0, KEY_WRITE, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(other);
  // The result is not checked here; what counts is that Keep\Me can still be opened afterwards.
  fw::unregisterServerClass(L"..\\..\\Keep", L"Keep\\Me", root_);
  EXPECT_EQ(RegOpenKeyExW(root_, L"Keep\\Me", 0, KEY_READ, &other), ERROR_SUCCESS);
  RegCloseKey(other);
}

TEST(FwDispatchDriver, PropertiesOfAFontObject) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    // The inner block destroys both drivers before OleUninitialize runs.
    FONTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.lpstrName = const_cast<LPOLESTR>(L"Arial");
    // CY counts ten-thousandths, so 100000 is 10 points, and the check below accepts anything over
    // 9.
    desc.cySize.int64 = 100000;
    desc.sWeight = FW_BOLD;
    IDispatch* font = nullptr;
    ASSERT_TRUE(SUCCEEDED(OleCreateFontIndirect(&desc, IID_IDispatch, reinterpret_cast<void**>(&font))));
    fw::DispatchDriver d(font, false);
    CY size{};
    d.getProperty(2, VT_CY, &size);
    EXPECT_GT(size.int64, 90000);  // the realised size of 10 points
    BOOL bold = FALSE;
    d.getProperty(3, VT_BOOL, &bold);
    EXPECT_TRUE(bold);
    // Bold follows from the weight: going from FW_BOLD to FW_NORMAL must turn property 3 off.
    d.putLong(7, FW_NORMAL);  // weight
    d.getProperty(3, VT_BOOL, &bold);
    EXPECT_FALSE(bold);
    EXPECT_THROW(d.getProperty(4242, VT_I4, &bold), fw::OleError);
    fw::DispatchDriver empty;
    EXPECT_THROW(empty.getLong(1), fw::OleError);
    EXPECT_FALSE(empty.create(L"No.Such.ProgId"));
  }
  OleUninitialize();
}

}  // namespace
