// The client's side of the configuration object under Wine: the values
// read through the dispatch drivers from a fake object (an older one
// without the data font, one that refuses a read), the per-user detection
// against a fixture of the machine's environments, the central policy
// file, and the type-library registration with fixture libraries of the
// client's id and of another.
#include <gtest/gtest.h>

#include "qv_config.h"

#include <initguid.h>

#include "qv_auto.h"

#include <objbase.h>
#include <olectl.h>

#include <fstream>
#include <map>
#include <string>

#include "qortest.h"

namespace {

// An IDispatch answering property gets from a table; the three fonts are
// real font objects, FontData fails when asked to.
class FakeConfiguration : public IDispatch {
 public:
  // Keyed by property id. An id without an entry reads as an empty string instead of failing, so a
  // test lists only the properties it checks.
  std::map<DISPID, std::wstring> texts;
  unsigned short port = 7200;
  bool fontData = true;
  // The one property id whose read fails with E_ACCESSDENIED. The default -1 is DISPID_UNKNOWN,
  // which names no property, so nothing is refused.
  DISPID refuse = -1;

  // The count is kept but never deletes: the fake lives on the test's stack, so a count of zero
  // must not free it.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO* info, UINT*) override {
    // The flag is tested as a bit because callers may combine a property get with a method call. A
    // null result is turned away here, so the code below can write to it freely.
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    // Comes before the choice by id, so a text, the port or a font can be refused alike. It is a
    // bare failure code, without the exception record that the missing data font gives.
    if (id == refuse) return E_ACCESSDENIED;
    VariantInit(result);
    if (id == 3) {
      result->vt = VT_UI2;
      result->uiVal = port;
      return S_OK;
    }
    // Ids 11 and 12 are read back as font80 and font132, and 20 is the data font. Bold marks 11
    // and italic marks 12, so a mix-up between fonts shows in the test.
    if (id == 11 || id == 12 || id == 20) {
      // Fails the way an automation object reports an unknown property: DISP_E_EXCEPTION, with the
      // real code and a text in the record. The caller owns that text and has to free it.
      if (id == 20 && !fontData) {
        if (info) {
          *info = EXCEPINFO{};
          info->scode = DISP_E_MEMBERNOTFOUND;
          info->bstrDescription = SysAllocString(L"no such property");
        }
        return DISP_E_EXCEPTION;
      }
      FONTDESC desc{};
      desc.cbSizeofstruct = sizeof desc;
      desc.lpstrName = const_cast<LPOLESTR>(id == 11 ? L"Courier New" : L"Arial");
      // A CY counts ten-thousandths, so 90000 is 9 points and 120000 is 12 points.
      desc.cySize.int64 = id == 11 ? 90000 : 120000;
      desc.sWeight = id == 11 ? FW_BOLD : FW_NORMAL;
      desc.fItalic = id == 12;
      IDispatch* font = nullptr;
      if (FAILED(OleCreateFontIndirect(&desc, IID_IDispatch, reinterpret_cast<void**>(&font))))
        return E_FAIL;
      result->vt = VT_DISPATCH;
      // The reference from OleCreateFontIndirect passes to the VARIANT. There is no Release here;
      // clearing the VARIANT drops it.
      result->pdispVal = font;
      return S_OK;
    }
    auto it = texts.find(id);
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocString(it == texts.end() ? L"" : it->second.c_str());
    return S_OK;
  }

 private:
  // Starts at 1 for the reference the test itself holds, so balanced AddRef and Release calls from
  // a driver bring it back to 1.
  ULONG refs_ = 1;
};

// The face a font object of NAME reports (Wine's report the face it
// realised, which need not be the one asked for).
std::string realisedFace(const wchar_t* name) {
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.lpstrName = const_cast<LPOLESTR>(name);
  desc.cySize.int64 = 90000;
  desc.sWeight = FW_BOLD;
  IFont* font = nullptr;
  if (FAILED(OleCreateFontIndirect(&desc, IID_IFont, reinterpret_cast<void**>(&font)))) return "";
  BSTR face = nullptr;
  font->get_Name(&face);
  std::string r = face ? fw::narrow(face) : "";
  // SysFreeString accepts null, so a failed get_Name needs no branch of its own.
  SysFreeString(face);
  font->Release();
  return r;
}

class OleRunning : public ::testing::Test {
 protected:
  // OLE has to be running on this thread before the tests load type libraries or make font
  // objects. SUCCEEDED also lets S_FALSE pass, which means it was already initialised.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

using QvConfigurationDriver = OleRunning;

TEST_F(QvConfigurationDriver, ReadsTheObjectsValues) {
  using D = CQvConfigurationDriver;
  FakeConfiguration fake;
  fake.texts = {{D::kHostname, L"srv"},   {D::kUsername, L"J\u00f6rg"}, {D::kDomain, L"dom"},
                {D::kProtocol, L"TOLM"},  {D::kRTLReading, L"YES"},     {D::kQorshell, L"qorshell"},
                {D::kPassword, L"$1C$x"}, {D::kClassName, L"Tolm.Application.a"}};
  {
    // The inner block ends the driver's life before the fake is changed for the next case. The
    // fake is declared outside and so outlives each driver.
    D driver(&fake);
    const QvConfigurationValues v = qvReadConfiguration(driver);
    EXPECT_EQ(v.hostName, "srv");
    EXPECT_EQ(v.userName, "J\xf6rg");  // the locale's code page
    EXPECT_EQ(v.port, 7200u);
    EXPECT_EQ(v.password, "$1C$x");
    EXPECT_EQ(v.className, "Tolm.Application.a");
    EXPECT_EQ(v.font80.name, realisedFace(L"Courier New"));
    EXPECT_EQ(v.font80.size, 90000);
    EXPECT_TRUE(v.font80.bold);
    EXPECT_FALSE(v.font80.italic);
    EXPECT_TRUE(v.font132.italic);
    ASSERT_TRUE(v.hasFontData);
    EXPECT_EQ(v.fontData.size, 120000);
  }
  // An older object: FontData fails, the rest is read.
  fake.fontData = false;
  {
    D driver(&fake);
    const QvConfigurationValues v = qvReadConfiguration(driver);
    EXPECT_FALSE(v.hasFontData);
    EXPECT_EQ(v.hostName, "srv");
    QvStartupSettings s{};
    std::string error;
    // The values read go on into the startup settings, which shows that a missing data font does
    // not stop that step either.
    ASSERT_TRUE(qvApplyConfiguration(&s, "C:\\a.qvc", v, "", false, 96, false, nullptr, &error));
    EXPECT_STREQ(s.fontData.name, "");
    // The 9 points of font80 at 96 dots per inch are 9 * 96 / 72 = 12 pixels. The minus sign is
    // the Windows way of giving a character height rather than a cell height.
    EXPECT_STREQ(s.font80.height, "-12");
    EXPECT_STREQ(s.rightToLeft, "true");
    // The host and the Qorshell text are joined with an exclamation mark: "srv" and "qorshell"
    // give "srv!qorshell".
    EXPECT_STREQ(s.appServer, "srv!qorshell");
  }
  // Any other refused read stops the copy.
  fake.refuse = D::kLocale;
  {
    D driver(&fake);
    EXPECT_THROW(qvReadConfiguration(driver), fw::OleError);
  }
}

// The machine's environments as a fixture under the user's hive.
class PerUser : public OleRunning {
 protected:
  void SetUp() override {
    OleRunning::SetUp();
    // Clears what an interrupted run may have left, since a stale environment would change what
    // the detection finds. The result is ignored because the key is usually absent.
    RegDeleteTreeW(HKEY_CURRENT_USER, kFixture);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFixture, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &machine_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    // The handle is closed before its key is deleted. Both deletions ignore their result, so it
    // does not matter which of them removes the top key.
    RegCloseKey(machine_);
    RegDeleteTreeW(HKEY_CURRENT_USER, kFixture);
    RegDeleteKeyW(HKEY_CURRENT_USER, kFixture);
    OleRunning::TearDown();
  }
  // Adds one environment below the fixture key, which the tests hand over in place of the
  // machine's hive. RegSetKeyValueW creates the missing keys on the way.
  void environment(const wchar_t* name, const wchar_t* qor) {
    const std::wstring key = std::wstring(L"SOFTWARE\\Tolm\\") + name;
    ASSERT_EQ(RegSetKeyValueW(machine_, key.c_str(), L"QOR", REG_SZ, qor,
                              static_cast<DWORD>((wcslen(qor) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  static constexpr const wchar_t* kFixture = L"Software\\QorTest\\MachineFixture";
  HKEY machine_ = nullptr;
};

TEST_F(PerUser, DetectionAndPolicies) {
  const std::string root = "C:\\tolm\\client";
  EXPECT_TRUE(QvPerUserRegistration::DetectPerUser(root, machine_));  // no environments
  environment(L"other", L"C:\\tolm\\server");
  environment(L"relative", L"tolm\\client");  // no drive: never the client's root
  environment(L"empty", L"");
  // Three environments exist now, but none has the client's root, so the installation still counts
  // as per-user. It is a matching path that decides, not the presence of environments.
  EXPECT_TRUE(QvPerUserRegistration::DetectPerUser(root, machine_));
  environment(L"client", L"c:\\TOLM\\Client");  // case is ignored
  // One match among four environments is enough to turn the answer.
  EXPECT_FALSE(QvPerUserRegistration::DetectPerUser(root, machine_));
  QvPerUserRegistration machineWide;
  machineWide.Run(root, machine_);
  EXPECT_FALSE(machineWide.IsPerUser());
  EXPECT_TRUE(machineWide.GetPasswordPolicy());
  EXPECT_TRUE(machineWide.GetEditPolicy());

  // The policy file of a per-user installation.
  qortest::TempDir dir;
  // The directory must exist first, because an ofstream creates the file but not its parent.
  CreateDirectoryA((dir.path().string() + "\\LIB").c_str(), nullptr);
  const std::string ini = dir.path().string() + "\\LIB\\QVCENTRAL.INI";
  // Expected results for each policy text. Only "no", in either case, switches a policy off;
  // another word, an empty value, a different section or an empty file leaves it on.
  struct Case {
    const char* text;
    bool password, edit;
  } cases[] = {
      {"[policies]\npasswordstorage=no\nconfigedit=NO\n", false, false},
      {"[policies]\npasswordstorage=No\nconfigedit=yes\n", false, true},
      {"[policies]\npasswordstorage=never\nconfigedit=\n", true, true},
      {"[other]\npasswordstorage=no\n", true, true},
      {"", true, true},
  };
  for (const Case& c : cases) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before Run reads it. Truncation removes the previous case's text.
    std::ofstream(ini, std::ios::trunc) << c.text;
    // A new object for each case, so no policy carries over from the one before.
    QvPerUserRegistration r;
    r.Run(dir.path().string(), machine_);
    EXPECT_TRUE(r.IsPerUser()) << c.text;
    EXPECT_EQ(r.GetPasswordPolicy(), c.password) << c.text;
    EXPECT_EQ(r.GetEditPolicy(), c.edit) << c.text;
  }
}

TEST_F(OleRunning, TypeLibraryOnlyWithTheClientsId) {
  const GUID ours = {0x00000001, 0x5000, 0x11CE, {0xAA, 0xA8, 0x00, 0x60, 0x8C, 0x50, 0xC5, 0x97}};
  // Removes an earlier registration, so the key found below must come from this test's own call.
  // Failure is ignored, as there may be none.
  UnRegisterTypeLib(ours, 1, 0, 0, SYS_WIN32);
  EXPECT_FALSE(QvRegisterTypeLibrary(nullptr, QV_FIXTURE_OTHER_TLB));
  EXPECT_FALSE(QvRegisterTypeLibrary(nullptr, L"C:\\no\\such\\qv.tlb"));
  EXPECT_TRUE(QvRegisterTypeLibrary(nullptr, QV_FIXTURE_OURS_TLB));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT,
                          L"TypeLib\\{00000001-5000-11CE-AAA8-00608C50C597}\\1.0", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The refused library must leave no key behind: a false result has to mean that nothing was
  // registered.
  EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT,
                          L"TypeLib\\{5C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Beside the program: none there.
  EXPECT_FALSE(QvRegisterTypeLibrary(GetModuleHandleW(nullptr)));
  UnRegisterTypeLib(ours, 1, 0, 0, SYS_WIN32);
}

// The client's own qv.tlb: its library id, the dispatch interface with its
// eight members, the dual interface's slots in their order, the coclass;
// registered, both interfaces go through the automation marshallers.
TEST_F(OleRunning, TheClientsTypeLibrary) {
  ITypeLib* lib = nullptr;
  // REGKIND_NONE loads the library without registering it, so this half of the test leaves the
  // registry alone.
  ASSERT_EQ(LoadTypeLibEx(QV_REAL_TLB, REGKIND_NONE, &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_QvApplication));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  lib->ReleaseTLibAttr(attr);

  // Expected counts for each type. The dispatch interface has 2 methods and 6 properties held as
  // variables; the dual one has a put and a get for each property plus 3 methods, 6 * 2 + 3 = 15.
  struct Kind {
    const GUID* id;
    TYPEKIND kind;
    WORD funcs, vars, impls;
  } kinds[] = {{&DIID_IQvCOleAutomationServer, TKIND_DISPATCH, 2, 6, 1},
               {&IID_IDualQvCOleAutomationServer, TKIND_INTERFACE, 15, 0, 1},
               {&CLSID_Application, TKIND_COCLASS, 0, 0, 2}};
  for (const Kind& k : kinds) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(*k.id, &info), S_OK);
    if (k.kind == TKIND_INTERFACE) {
      // A dual interface is found as its dispatch half; the vtable half is
      // its implemented type -1.
      TYPEATTR* half = nullptr;
      ASSERT_EQ(info->GetTypeAttr(&half), S_OK);
      EXPECT_EQ(half->typekind, TKIND_DISPATCH);
      // The dispatch half also counts the inherited functions, 3 of IUnknown and 4 of IDispatch,
      // while the vtable half checked below lists only its own 15.
      EXPECT_EQ(half->cFuncs, 7 + 15);
      info->ReleaseTypeAttr(half);
      HREFTYPE vtable = 0;
      ASSERT_EQ(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable), S_OK);
      ITypeInfo* own = nullptr;
      ASSERT_EQ(info->GetRefTypeInfo(vtable, &own), S_OK);
      // The dispatch half is released before the pointer is replaced, so the shared checks and the
      // single Release at the loop's end deal with the vtable half alone.
      info->Release();
      info = own;
    }
    TYPEATTR* t = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&t), S_OK);
    EXPECT_EQ(t->typekind, k.kind);
    EXPECT_EQ(t->cFuncs, k.funcs);
    EXPECT_EQ(t->cVars, k.vars);
    EXPECT_EQ(t->cImplTypes, k.impls);
    if (k.kind == TKIND_INTERFACE) {
      EXPECT_TRUE(t->wTypeFlags & TYPEFLAG_FDUAL);
      EXPECT_TRUE(t->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
      // The slots behind IUnknown's and IDispatch's seven, in the order of
      // the interface: puts and gets of the six properties, Quit,
      // ParseExecFunction, CallFunction.
      const struct {
        MEMBERID id;
        INVOKEKIND kind;
        const wchar_t* name;
      } slots[] = {
          {1, INVOKE_PROPERTYPUT, L"Timeout"},      {1, INVOKE_PROPERTYGET, L"Timeout"},
          {2, INVOKE_PROPERTYPUT, L"Error"},        {2, INVOKE_PROPERTYGET, L"Error"},
          {3, INVOKE_PROPERTYPUT, L"ReturnValue"},  {3, INVOKE_PROPERTYGET, L"ReturnValue"},
          {4, INVOKE_PROPERTYPUT, L"ReturnCall"},   {4, INVOKE_PROPERTYGET, L"ReturnCall"},
          {5, INVOKE_PROPERTYPUT, L"FunctionCall"}, {5, INVOKE_PROPERTYGET, L"FunctionCall"},
          {6, INVOKE_PROPERTYPUT, L"Binary"},       {6, INVOKE_PROPERTYGET, L"Binary"},
          {7, INVOKE_FUNC, L"Quit"},                {8, INVOKE_FUNC, L"ParseExecFunction"},
          {9, INVOKE_FUNC, L"CallFunction"},
      };
      for (UINT i = 0; i < 15; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
        EXPECT_EQ(f->memid, slots[i].id) << i;
        EXPECT_EQ(f->invkind, slots[i].kind) << i;
        // The offset is in bytes and depends on the pointer size. The first own slot is at 7 * 4 =
        // 28 in a 32-bit build and 7 * 8 = 56 in a 64-bit one.
        EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * sizeof(void*))) << i;
        BSTR name = nullptr;
        info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
        EXPECT_STREQ(name, slots[i].name) << i;
        SysFreeString(name);
        info->ReleaseFuncDesc(f);
      }
      // Its base is the system's IDispatch, not a copy in this library.
      HREFTYPE ref = 0;
      // Index 0 is the interface this one derives from, unlike the special index -1 used above.
      ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
      ITypeInfo* base = nullptr;
      ASSERT_EQ(info->GetRefTypeInfo(ref, &base), S_OK);
      ITypeLib* baseLib = nullptr;
      UINT index = 0;
      ASSERT_EQ(base->GetContainingTypeLib(&baseLib, &index), S_OK);
      TLIBATTR* b = nullptr;
      baseLib->GetLibAttr(&b);
      EXPECT_FALSE(IsEqualGUID(b->guid, LIBID_QvApplication));
      baseLib->ReleaseTLibAttr(b);
      baseLib->Release();
      base->Release();
    }
    // The attributes belong to the type info that handed them out, so they go back before it is
    // released.
    info->ReleaseTypeAttr(t);
    info->Release();
  }
  lib->Release();

  // Starts from an unregistered library, so that the interface keys read below are the work of the
  // next call.
  UnRegisterTypeLib(LIBID_QvApplication, 1, 0, 0, SYS_WIN32);
  ASSERT_TRUE(QvRegisterTypeLibrary(nullptr, QV_REAL_TLB));
  // The first class id is the system's marshaller for plain dispatch interfaces, the second the
  // one that marshals a dual interface from its type library.
  const struct {
    const wchar_t* key;
    const wchar_t* proxy;
  } interfaces[] = {
      {L"Interface\\{00000002-5000-11CE-AAA8-00608C50C597}\\ProxyStubClsid32",
       L"{00020420-0000-0000-C000-000000000046}"},
      {L"Interface\\{00000003-5000-11CE-AAA8-00608C50C597}\\ProxyStubClsid32",
       L"{00020424-0000-0000-C000-000000000046}"},
  };
  for (const auto& i : interfaces) {
    wchar_t value[64] = L"";
    // The size goes in as bytes, 64 * 2 = 128. A class id in braces takes 38 characters and a
    // terminator, so it fits.
    LONG size = sizeof value;
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, i.key, value, &size), ERROR_SUCCESS) << i.key;
    // Compared without case, since the hexadecimal digits of an id may be written either way.
    EXPECT_EQ(_wcsicmp(value, i.proxy), 0) << i.key << " " << value;
  }
  UnRegisterTypeLib(LIBID_QvApplication, 1, 0, 0, SYS_WIN32);
}

}  // namespace
