// The configuration object as COM sees it, under Wine and without
// registration: qvc.dll loaded by name, the object made through
// DllGetClassObject, the put table through the vtable and through IDispatch
// (by DISPID and by name), the type library read back, aggregation, the
// module's unload answer, the policy values of the registry, fonts, and
// the property frame through the function a test puts in its place.
#include <gtest/gtest.h>

#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <string>
#include <vector>

#include "QvCLib.h"
#include "qortest.h"
#include "qvc_font.h"
#include "qvc_object.h"

namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT(WINAPI*)();

// OLE for the test's thread.
class Ole : public ::testing::Test {
 protected:
  // SUCCEEDED rather than S_OK, because OleInitialize answers S_FALSE when OLE is already up on
  // the thread. That call counts as well and needs its own OleUninitialize, which TearDown makes.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
};

template <class F>
F proc(HMODULE m, const char* name) {
  // The step through void* avoids a direct cast between unrelated function pointer types. An
  // export that is not found comes back as null.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Members are initialized in the order they are declared, so module has to stay ahead of the two
// function pointers that are looked up in it. No destructor frees the module, so the pointers stay
// good until the process ends.
struct Library {
  HMODULE module = LoadLibraryW(L"qvc.dll");
  GetClassObjectFn get_class_object = proc<GetClassObjectFn>(module, "DllGetClassObject");
  CanUnloadFn can_unload = proc<CanUnloadFn>(module, "DllCanUnloadNow");
  std::wstring path() const {
    wchar_t p[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, p, MAX_PATH);
    // On success n is the length without the closing NUL, which is what the string constructor
    // needs.
    return std::wstring(p, n);
  }
  // The caller owns the returned reference. When the DLL refuses, the failure is recorded and null
  // comes back, which is why create() tests the pointer before using it.
  IClassFactory* factory() const {
    IClassFactory* f = nullptr;
    EXPECT_EQ(
        get_class_object(CLSID_QvConfiguration, IID_IClassFactory, reinterpret_cast<void**>(&f)),
        S_OK);
    return f;
  }
  IQvConfiguration* create() const {
    IClassFactory* f = factory();
    IQvConfiguration* c = nullptr;
    if (f) {
      EXPECT_EQ(f->CreateInstance(nullptr, IID_IQvConfiguration, reinterpret_cast<void**>(&c)),
                S_OK);
      f->Release();
    }
    // The factory is already released here, so only the object itself still keeps the module in
    // use. The caller releases it.
    return c;
  }
};

// The DLL is loaded on first use and then shared by all tests of the process, together with its
// object and lock counts. A reference one test forgets would therefore show up in the
// DllCanUnloadNow checks of another.
const Library& dll() {
  static Library l;
  return l;
}

// Keeps a null BSTR apart from an empty one ("<null>" against ""), and goes by the stored length,
// so a NUL inside the text does not cut it short.
std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : L"<null>"; }

// ---- The put table ---------------------------------------------------------

enum class Kind { kText, kShort, kLong };
// One row serves all three ways of calling: id picks the vtable method and is the DISPID, name
// goes to GetIDsOfNames, and kind picks the VARIANT type.
struct Member {
  const wchar_t* name;
  DISPID id;
  Kind kind;
};
constexpr Member kService{L"Service", 1, Kind::kText}, kHostname{L"Hostname", 2, Kind::kText},
    kPort{L"Portnumber", 3, Kind::kShort}, kUsername{L"Username", 5, Kind::kText},
    kPassword{L"Password", 6, Kind::kText}, kProtocol{L"Protocol", 7, Kind::kText},
    kLocale{L"Locale", 10, Kind::kText}, kClassName{L"ClassName", 13, Kind::kText},
    kClsid{L"CLSID", 14, Kind::kText}, kLogin{L"LoginDialog", 15, Kind::kText},
    kDomain{L"Domain", 16, Kind::kText}, kEdit{L"EditConfig", 18, Kind::kLong},
    kPolicy{L"PasswordPolicy", 19, Kind::kLong};

// Text members use text and the others use number. The expected result is the exact one of the
// vtable call; through IDispatch only success is checked.
struct Put {
  Member m;
  const wchar_t* text;  // null: a null BSTR
  long number;
  HRESULT expect;
};
struct Get {
  Member m;
  const wchar_t* text;  // "<null>" for a null BSTR
  long number;
};

// The rows run in this order on one object, and many results depend on the rows before them, so
// they cannot be reordered. S_FALSE stands both for a put that changes nothing (the second "srv")
// and for a refused one ("Klingon"). The same password "pw" is S_FALSE when repeated at once, but
// S_OK again after the user name and domain have been put. LoginDialog "NO" is S_FALSE once
// PasswordPolicy has been set to 0.
const std::vector<Put> kPuts = {
    {kProtocol, L"TolmLogin", 0, S_OK}, {kPort, nullptr, 7200, S_OK},
    {kProtocol, L"Rexec", 0, S_OK},     {kPort, nullptr, 7150, S_FALSE},
    {kLogin, L"no", 0, S_OK},           {kUsername, L"ann", 0, S_OK},
    {kPassword, L"pw", 0, S_OK},        {kPassword, L"pw", 0, S_FALSE},
    {kUsername, L"winacct", 0, S_OK},   {kDomain, L"__plovernudkx", 0, S_OK},
    {kPassword, L"pw", 0, S_OK},        {kLocale, L"hebrew", 0, S_OK},
    {kLocale, L"Klingon", 0, S_FALSE},  {kHostname, nullptr, 0, S_FALSE},
    {kHostname, L"srv", 0, S_OK},       {kHostname, L"srv", 0, S_FALSE},
    {kService, L"anything", 0, S_OK},   {kPolicy, nullptr, 0, S_OK},
    {kLogin, L"YES", 0, S_OK},          {kLogin, L"NO", 0, S_FALSE},
    {kEdit, nullptr, 0, S_OK},          {kProtocol, L"unified logon", 0, S_OK},
    {kLogin, L"YES", 0, S_FALSE},
};
// The state after the last row of kPuts, not after each put. The closing "unified logon" reads
// back as protocol "SSPI" with login dialog "UL", and the user name, password and domain put
// earlier are empty again. "hebrew" comes back in capitals, and the Service text is accepted but
// reads as null.
const std::vector<Get> kGets = {
    {kProtocol, L"SSPI", 0},
    {kPort, nullptr, 7150},
    {kLogin, L"UL", 0},
    {kUsername, L"", 0},
    {kPassword, L"", 0},
    {kDomain, L"", 0},
    {kLocale, L"HEBREW", 0},
    {kHostname, L"srv", 0},
    {kService, L"<null>", 0},
    {kPolicy, nullptr, 0},
    {kEdit, nullptr, 0},
    {kClassName, L"Tolm.Application", 0},
    {kClsid, L"{00000000-5000-11ce-AAA8-00608C50C597}", 0},
};

HRESULT vtable_put(IQvConfiguration* c, const Put& p) {
  BSTR b = p.text ? SysAllocString(p.text) : nullptr;
  // Stays in place for an id without a case below, and matches no expected result in kPuts, so a
  // row added without its case fails.
  HRESULT hr = E_UNEXPECTED;
  switch (p.m.id) {
    case 1:
      hr = c->put_Service(b);
      break;
    case 2:
      hr = c->put_Hostname(b);
      break;
    case 3:
      hr = c->put_Portnumber(static_cast<unsigned short>(p.number));
      break;
    case 5:
      hr = c->put_Username(b);
      break;
    case 6:
      hr = c->put_Password(b);
      break;
    case 7:
      hr = c->put_Protocol(b);
      break;
    case 10:
      hr = c->put_Locale(b);
      break;
    case 15:
      hr = c->put_LoginDialog(b);
      break;
    case 16:
      hr = c->put_Domain(b);
      break;
    case 18:
      hr = c->put_EditConfig(p.number);
      break;
    case 19:
      hr = c->put_PasswordPolicy(p.number);
      break;
  }
  // The caller keeps ownership of a BSTR it passes in, so it is freed here whatever the put
  // answered. For the number rows b is null, which SysFreeString ignores.
  SysFreeString(b);
  return hr;
}

// Writes just one of the two outputs: the number members return early through n, the others fall
// out of the switch to t. ClassName and CLSID have a case here and none in vtable_put, because
// they can only be read.
void vtable_get(IQvConfiguration* c, const Member& m, std::wstring* t, long* n) {
  BSTR b = nullptr;
  unsigned short port = 0;
  LONG l = 0;
  switch (m.id) {
    case 1:
      c->get_Service(&b);
      break;
    case 2:
      c->get_Hostname(&b);
      break;
    case 3:
      c->get_Portnumber(&port), *n = port;
      return;
    case 5:
      c->get_Username(&b);
      break;
    case 6:
      c->get_Password(&b);
      break;
    case 7:
      c->get_Protocol(&b);
      break;
    case 10:
      c->get_Locale(&b);
      break;
    case 13:
      c->get_ClassName(&b);
      break;
    case 14:
      c->get_CLSID(&b);
      break;
    case 15:
      c->get_LoginDialog(&b);
      break;
    case 16:
      c->get_Domain(&b);
      break;
    case 18:
      c->get_EditConfig(&l), *n = l;
      return;
    case 19:
      c->get_PasswordPolicy(&l), *n = l;
      return;
  }
  *t = text(b);
  // A property get hands its BSTR to the caller, so it is freed once its text has been copied.
  SysFreeString(b);
}

// Sends the value in the VARIANT type that belongs to the member's kind: BSTR, VT_UI2 for the
// port, VT_I4 for the long values. VariantClear then frees the BSTR, so it must not be freed
// separately.
HRESULT dispatch_put(IDispatch* d, DISPID id, const Put& p) {
  VARIANT v;
  VariantInit(&v);
  if (p.m.kind == Kind::kText) {
    v.vt = VT_BSTR;
    v.bstrVal = p.text ? SysAllocString(p.text) : nullptr;
  } else if (p.m.kind == Kind::kShort) {
    v.vt = VT_UI2;
    v.uiVal = static_cast<USHORT>(p.number);
  } else {
    v.vt = VT_I4;
    v.lVal = p.number;
  }
  // IDispatch wants the new value of a property put as a named argument with this id. Passed as a
  // plain positional argument, the put would be rejected.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&v, &named, 1, 1};
  HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                         nullptr, nullptr);
  VariantClear(&v);
  return hr;
}

// Returns void because ASSERT_EQ needs that. A failed Invoke leaves only this helper, with t and n
// as the caller set them. The type of the returned VARIANT decides which of the two is written,
// and an unexpected type fails the test.
void dispatch_get(IDispatch* d, DISPID id, std::wstring* t, long* n) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                      nullptr),
            S_OK);
  if (v.vt == VT_BSTR)
    *t = text(v.bstrVal);
  else if (v.vt == VT_UI2)
    *n = v.uiVal;
  else if (v.vt == VT_I4)
    *n = v.lVal;
  else
    ADD_FAILURE() << "type " << v.vt;
  VariantClear(&v);
}

DISPID id_by_name(IDispatch* d, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // If the lookup fails this value remains, and the comparison with the expected DISPID in the
  // caller fails too.
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
  return id;
}

enum class Way { kVtable, kDispid, kName };

// Ole already derives from testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class QvcPutTable : public Ole, public ::testing::WithParamInterface<Way> {};

// Puts all rows of kPuts into a fresh object and then compares its state with kGets, by the way of
// calling given as parameter. c and d are two references to one object, and both are released at
// the end.
TEST_P(QvcPutTable, SameRulesEveryWay) {
  const Way way = GetParam();
  IQvConfiguration* c = dll().create();
  ASSERT_TRUE(c);
  IDispatch* d = nullptr;
  ASSERT_EQ(c->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  for (size_t i = 0; i < kPuts.size(); ++i) {
    const Put& p = kPuts[i];
    if (way == Way::kVtable) {
      EXPECT_EQ(vtable_put(c, p), p.expect) << i << " " << p.m.name;
    } else {
      DISPID id = way == Way::kDispid ? p.m.id : id_by_name(d, p.m.name);
      EXPECT_EQ(id, p.m.id);
      // The dispatch layer passes a success code on as success.
      EXPECT_TRUE(SUCCEEDED(dispatch_put(d, id, p))) << i << " " << p.m.name;
    }
  }
  for (const Get& g : kGets) {
    std::wstring t;
    // Starts at -1 so that rows expecting 0, such as PasswordPolicy and EditConfig, cannot pass on
    // a value that was never written.
    long n = -1;
    if (way == Way::kVtable)
      vtable_get(c, g.m, &t, &n);
    else
      dispatch_get(d, way == Way::kDispid ? g.m.id : id_by_name(d, g.m.name), &t, &n);
    if (g.text && way != Way::kVtable && std::wstring(g.text) == L"<null>") {
      // Through IDispatch the caller may see a null text as an empty one.
      EXPECT_TRUE(t == L"<null>" || t.empty()) << g.m.name;
    } else if (g.text) {
      EXPECT_EQ(t, g.text) << g.m.name;
    } else {
      EXPECT_EQ(n, g.number) << g.m.name;
    }
  }
  d->Release();
  c->Release();
}

INSTANTIATE_TEST_SUITE_P(Ways, QvcPutTable,
                         ::testing::Values(Way::kVtable, Way::kDispid, Way::kName));

TEST_F(Ole, PasswordGetIsTheEncodedForm) {
  IQvConfiguration* c = dll().create();
  ASSERT_TRUE(c);
  BSTR no = SysAllocString(L"NO"), pw = SysAllocString(L"secret");
  EXPECT_EQ(c->put_LoginDialog(no), S_OK);
  EXPECT_EQ(c->put_Password(pw), S_OK);
  BSTR got = nullptr;
  EXPECT_EQ(c->get_Password(&got), S_OK);
  EXPECT_EQ(text(got).substr(0, 4), L"$1C$");
  EXPECT_EQ(text(got).find(L"secret"), std::wstring::npos);
  // A text with a NUL inside is refused, not cut.
  BSTR nul = SysAllocStringLen(L"ab\0cd", 5);
  // The BSTR holds five characters with the NUL at index 2. SysAllocString would have stopped
  // after "ab" and left nothing to refuse.
  EXPECT_EQ(c->put_Password(nul), S_FALSE);
  EXPECT_EQ(c->put_Hostname(nul), S_FALSE);
  for (BSTR b : {no, pw, got, nul}) SysFreeString(b);
  // Run has its place in the interface but is answered with E_NOTIMPL, with or without a pointer
  // for the result.
  EXPECT_EQ(c->Run(nullptr), E_NOTIMPL);
  BOOL ok = 7;
  EXPECT_EQ(c->Run(&ok), E_NOTIMPL);
  c->Release();
}

// ---- The type library ------------------------------------------------------

struct Slot {
  // Index into the vtable, counted in pointers. IUnknown takes 0 to 2 and IDispatch 3 to 6, so the
  // interface's own functions begin at 7.
  int slot;
  DISPID id;
  INVOKEKIND kind;
  const wchar_t* name;
  const wchar_t* help;  // of the get or the method (the first function of the DISPID)
};

constexpr INVOKEKIND G = INVOKE_PROPERTYGET, P = INVOKE_PROPERTYPUT, M = INVOKE_FUNC;
// The row number is also the index given to GetFuncDesc, so the rows must keep the order of the
// type library. ClassName and CLSID take one slot each, having no put. The DISPIDs jump from 20 to
// 50 at the methods while the slots run on from 44 to 45.
const Slot kSlots[] = {
    {7, 1, G, L"Service", L"Get published the active director service"},
    {8, 1, P, L"Service", nullptr},
    {9, 2, G, L"Hostname", L"Get hostname"},
    {10, 2, P, L"Hostname", nullptr},
    {11, 3, G, L"Portnumber", L"Get port number"},
    {12, 3, P, L"Portnumber", nullptr},
    {13, 4, G, L"ServerQOR", L"Get Server QOR"},
    {14, 4, P, L"ServerQOR", nullptr},
    {15, 5, G, L"Username", L"Get username"},
    {16, 5, P, L"Username", nullptr},
    {17, 6, G, L"Password", L"Get encrypted password"},
    {18, 6, P, L"Password", nullptr},
    {19, 7, G, L"Protocol", L"Get protocol"},
    {20, 7, P, L"Protocol", nullptr},
    {21, 8, G, L"Qorshell", L"Get qorshell"},
    {22, 8, P, L"Qorshell", nullptr},
    {23, 9, G, L"Command", L"Get command"},
    {24, 9, P, L"Command", nullptr},
    {25, 10, G, L"Locale", L"Get locale"},
    {26, 10, P, L"Locale", nullptr},
    {27, 11, G, L"Font80", L"Get font for 80 character wide screen"},
    {28, 11, P, L"Font80", nullptr},
    {29, 12, G, L"Font132", L"Get font for 132 character wide screen"},
    {30, 12, P, L"Font132", nullptr},
    {31, 13, G, L"ClassName", L"Get classname"},
    {32, 14, G, L"CLSID", L"Get CLSID"},
    {33, 15, G, L"LoginDialog", L"Get LoginDialog"},
    {34, 15, P, L"LoginDialog", nullptr},
    {35, 16, G, L"Domain", L"Get domain"},
    {36, 16, P, L"Domain", nullptr},
    {37, 17, G, L"RTLReading", L"Get RTL reading"},
    {38, 17, P, L"RTLReading", nullptr},
    {39, 18, G, L"EditConfig", L"property EditConfig"},
    {40, 18, P, L"EditConfig", nullptr},
    {41, 19, G, L"PasswordPolicy", L"property PasswordPolicy"},
    {42, 19, P, L"PasswordPolicy", nullptr},
    {43, 20, G, L"FontData", L"Get font for QV data"},
    {44, 20, P, L"FontData", nullptr},
    {45, 50, M, L"Load", L"Load QV Configuration object properties from qvc file"},
    {46, 51, M, L"Save", L"Save QV Configuration object properties to qvc file"},
    {47, 52, M, L"Rename", L"Rename qvc file"},
    {48, 53, M, L"Delete", L"Delete qvc file"},
    {49, 54, M, L"ShowProperties", L"Display QV Configuration object property pages"},
    {50, 55, M, L"Run", L"Run QV"},
};

// Returns the help text of a member, or of the type itself for MEMBERID_NIL, and fills name only
// when asked. A text the library does not have appears as "<null>".
std::wstring doc(ITypeInfo* info, MEMBERID id, std::wstring* name = nullptr) {
  BSTR n = nullptr, d = nullptr;
  EXPECT_EQ(info->GetDocumentation(id, &n, &d, nullptr, nullptr), S_OK);
  if (name) *name = text(n);
  std::wstring r = text(d);
  SysFreeString(n);
  SysFreeString(d);
  return r;
}

TEST(QvcTypeLibrary, ReadBack) {
  ITypeLib* lib = nullptr;
  // Reads the library out of the DLL's own resources. REGKIND_NONE loads it without registering
  // it, so the test leaves the registry alone.
  ASSERT_EQ(LoadTypeLibEx(dll().path().c_str(), REGKIND_NONE, &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_QvCLib));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 1033u);
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, help = nullptr;
  // Index -1 asks for the name and help of the library itself instead of one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(text(name), L"QvCLib");
  EXPECT_EQ(text(help), L"Tolm Configuration 1.0 Type Library");
  SysFreeString(name);
  SysFreeString(help);

  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_QvConfiguration, &coclass), S_OK);
  std::wstring n;
  EXPECT_EQ(doc(coclass, MEMBERID_NIL, &n), L"QvConfiguration Class");
  EXPECT_EQ(n, L"QvConfiguration");
  coclass->Release();

  ITypeInfo* disp = nullptr;
  // For a dual interface this gives the dispatch side, whose function list is not laid out like
  // the vtable. The slots are therefore checked on the type info fetched through the reference
  // further down.
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IQvConfiguration, &disp), S_OK);
  EXPECT_EQ(doc(disp, MEMBERID_NIL, &n), L"IQvConfiguration Interface");
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(disp->GetTypeAttr(&ta), S_OK);
  EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FDUAL);
  disp->ReleaseTypeAttr(ta);

  // The vtable side of the dual interface: slots 7 to 50.
  HREFTYPE ref = 0;
  ITypeInfo* vt = nullptr;
  // Index -1 is the special value that leads from the dispatch side of a dual interface to its
  // vtable side.
  ASSERT_EQ(disp->GetRefTypeOfImplType(-1, &ref), S_OK);
  ASSERT_EQ(disp->GetRefTypeInfo(ref, &vt), S_OK);
  ASSERT_EQ(vt->GetTypeAttr(&ta), S_OK);
  // Equal counts make the loop below complete: no function of the library goes unchecked, and no
  // index runs past its end.
  ASSERT_EQ(ta->cFuncs, std::size(kSlots));
  EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
  vt->ReleaseTypeAttr(ta);
  for (UINT i = 0; i < std::size(kSlots); ++i) {
    const Slot& s = kSlots[i];
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(vt->GetFuncDesc(i, &fd), S_OK);
    // oVft is an offset in bytes, so it is divided by the pointer size to fit both builds:
    // Service's get lies at 56 / 8 = 7 in 64 bits and at 28 / 4 = 7 in 32 bits.
    EXPECT_EQ(fd->oVft / static_cast<int>(sizeof(void*)), s.slot) << s.name;
    EXPECT_EQ(fd->memid, s.id) << s.name;
    EXPECT_EQ(fd->invkind, s.kind) << s.name;
    BSTR fname = nullptr;
    UINT count = 0;
    EXPECT_EQ(vt->GetNames(fd->memid, &fname, 1, &count), S_OK);
    EXPECT_EQ(text(fname), s.name);
    SysFreeString(fname);
    if (s.help) {
      EXPECT_EQ(doc(vt, fd->memid), s.help) << s.name;
    }
    vt->ReleaseFuncDesc(fd);
  }
  vt->Release();
  disp->Release();
  lib->Release();
}

// ---- Aggregation and the module's counts ------------------------------------

class Outer : public IUnknown {
 public:
  // The IUnknown that CreateInstance returns to an aggregating caller. Its count is that of the
  // inner object alone, and the test releases it by hand as the last step.
  IUnknown* inner = nullptr;
  // The first reference stands for the test's own variable. Outer lives on the stack, so Release
  // only counts and never deletes.
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // IUnknown is answered by the outer object itself, which gives the aggregate a single
    // identity. Other interfaces come from the inner object.
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST_F(Ole, Aggregation) {
  IClassFactory* f = dll().factory();
  ASSERT_TRUE(f);
  Outer outer;
  void* p = nullptr;
  // COM lets an aggregated object be created only through IID_IUnknown, since the outer object
  // needs the inner one's own IUnknown. Asking for another interface must fail and leave the
  // pointer null.
  EXPECT_EQ(f->CreateInstance(&outer, IID_IQvConfiguration, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  f->Release();

  // The object's interfaces answer for the aggregate.
  IQvConfiguration* c = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IQvConfiguration, reinterpret_cast<void**>(&c)), S_OK);
  // The interface came from the inner object but its reference was counted on the outer one: 1 at
  // the start, 2 now. Releasing c brings it back to 1.
  EXPECT_EQ(outer.refs, 2u);
  IUnknown* identity = nullptr;
  ASSERT_EQ(c->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  BSTR host = SysAllocString(L"agg");
  EXPECT_EQ(c->put_Hostname(host), S_OK);
  SysFreeString(host);
  c->Release();
  EXPECT_EQ(outer.refs, 1u);
  // The factory and c are released by now, so it is the inner object alone that keeps the module
  // loaded.
  EXPECT_EQ(dll().can_unload(), S_FALSE);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(dll().can_unload(), S_OK);
}

// The first check holds only if earlier tests in the process released everything they took from
// the shared DLL.
TEST_F(Ole, CanUnloadNowFollowsObjectsAndLocks) {
  EXPECT_EQ(dll().can_unload(), S_OK);
  IClassFactory* f = dll().factory();
  ASSERT_TRUE(f);
  EXPECT_EQ(dll().can_unload(), S_FALSE);  // a live factory holds the module
  IQvConfiguration* c = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IQvConfiguration, reinterpret_cast<void**>(&c)), S_OK);
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  f->Release();
  EXPECT_EQ(dll().can_unload(), S_FALSE);
  c->Release();
  EXPECT_EQ(dll().can_unload(), S_FALSE);  // the lock
  // The lock belongs to the module and not to the factory that set it, so it outlives that factory
  // and can be taken back through a new one.
  f = dll().factory();
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  f->Release();
  EXPECT_EQ(dll().can_unload(), S_OK);
  void* none = nullptr;
  EXPECT_EQ(dll().get_class_object(IID_IQvConfiguration, IID_IClassFactory, &none),
            CLASS_E_CLASSNOTAVAILABLE);
}

// ---- Policy values in the registry -------------------------------------------

struct RegValue {
  DWORD type;  // 0: absent
  std::vector<BYTE> data;
};
// Lays the number out lowest byte first, as REG_DWORD data is stored on Windows: 9 becomes 9, 0,
// 0, 0.
RegValue dword(DWORD v) {
  return {REG_DWORD, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}};
}

void set_value(HKEY root, const char* path, const char* name, const RegValue& v) {
  // An absent value does not even create its key, so the "none" row runs against a registry
  // without these keys.
  if (!v.type) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
  RegCloseKey(key);
}

// Removes the Tolm policy keys of both roots whole, not just the values the rows wrote. Results
// are ignored, because often there is nothing to delete.
void clear_policy_keys() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    RegDeleteTreeA(root, "Software\\Policies\\Tolm");
    RegDeleteKeyA(root, "Software\\Policies\\Tolm");
    RegDeleteTreeA(root, "Software\\Tolm\\Policies");
    RegDeleteKeyA(root, "Software\\Tolm\\Policies");
  }
}

class QvcPolicies : public Ole {
 protected:
  void TearDown() override {
    // Runs even when an ASSERT ends the test early, so no policy value is left over for objects
    // made by later tests.
    clear_policy_keys();
    Ole::TearDown();
  }
};

// Each row gives the values read back after putting 1 and after putting 0. A machine value of 0
// holds the property at 0, while 1 leaves the choice to the put. A fixed value wins over both the
// machine value and the put: in "fixed 1" the machine says 0, yet both reads give 1. Text or 8
// bytes in place of a DWORD counts as absent, and a fixed 9 reads as 1.
TEST_F(QvcPolicies, ReadOnceAtConstruction) {
  struct Row {
    const char* name;
    RegValue machine, fixed;
    long after_put1, after_put0;
  } rows[] = {
      {"none", {}, {}, 1, 0},
      {"machine 0", dword(0), {}, 0, 0},
      {"machine 1", dword(1), {}, 1, 0},
      {"machine as text", {REG_SZ, {'0', 0}}, {}, 1, 0},
      {"machine of 8 bytes", {REG_BINARY, std::vector<BYTE>(8, 0)}, {}, 1, 0},
      {"fixed 1", dword(0), dword(1), 1, 1},
      {"fixed 0", dword(1), dword(0), 0, 0},
      {"fixed 9", {}, dword(9), 1, 1},
  };
  for (const Row& r : rows) {
    // Both value names get the same data in the same row, so one pair of expectations serves
    // PasswordPolicy and EditConfig alike.
    for (auto [root, value] :
         {std::pair{HKEY_LOCAL_MACHINE, "Option1"}, std::pair{HKEY_CURRENT_USER, "Option2"}}) {
      set_value(root, "Software\\Policies\\Tolm\\QV", value, r.machine);
      set_value(root, "Software\\Tolm\\Policies\\QV", value, r.fixed);
    }
    IQvConfiguration* c = dll().create();
    ASSERT_TRUE(c);
    clear_policy_keys();  // the object read its values when it was made
    LONG v = -1;
    for (long put : {1L, 0L}) {
      c->put_PasswordPolicy(put);
      c->put_EditConfig(put);
      c->get_PasswordPolicy(&v);
      EXPECT_EQ(v, put ? r.after_put1 : r.after_put0) << r.name << " put " << put;
      c->get_EditConfig(&v);
      EXPECT_EQ(v, put ? r.after_put1 : r.after_put0) << r.name << " edit put " << put;
    }
    // The loop ended with a put of 0, so 1 is asked for again. LoginDialog "NO" is then accepted
    // only where the policy really reads 1: S_FALSE for "machine 0", S_OK for "fixed 1".
    c->put_PasswordPolicy(1);
    BSTR no = SysAllocString(L"NO");
    EXPECT_EQ(c->put_LoginDialog(no), r.after_put1 ? S_OK : S_FALSE) << r.name;
    SysFreeString(no);
    c->Release();
  }
}

// ---- Fonts and files ---------------------------------------------------------

IFontDisp* font(const wchar_t* name, LONGLONG size, SHORT weight = 400) {
  FONTDESC fd = {sizeof fd, const_cast<LPOLESTR>(name), {}, weight, DEFAULT_CHARSET, FALSE, FALSE,
                 FALSE};
  // The size is a CY, counted in ten-thousandths of a point: 90000 is 9 points and 120000 is 12.
  fd.cySize.int64 = size;
  IFontDisp* f = nullptr;
  EXPECT_EQ(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&f)), S_OK);
  return f;
}

TEST_F(Ole, FontPutsAndTheFile) {
  // Wine's font objects answer the realized font: the face the system
  // found and its size. Expectations are therefore taken from font objects
  // of the same request, and the file's height from the size the object
  // reports, as the writer reads it.
  IQvConfiguration* c = dll().create();
  ASSERT_TRUE(c);
  IFontDisp* got = nullptr;
  ASSERT_EQ(c->get_Font80(&got), S_OK);
  IFontDisp* fixedsys = font(L"Fixedsys", 90000);
  QvcFont d, want;
  ASSERT_TRUE(qvc_read_font(got, &d));
  ASSERT_TRUE(qvc_read_font(fixedsys, &want));
  EXPECT_EQ(d.name, want.name);
  EXPECT_EQ(d.size, want.size);
  EXPECT_EQ(d.weight, 400);
  got->Release();

  IFontDisp* mono = font(L"DejaVu Sans Mono", 120000, 700);
  IFontDisp* same = font(L"DejaVu Sans Mono", 120000, 700);
  EXPECT_EQ(c->put_Font80(mono), S_OK);
  // A different font object with equal attributes counts as no change, so fonts are compared by
  // value. The get that follows must still return the first object, mono.
  EXPECT_EQ(c->put_Font80(same), S_FALSE);
  EXPECT_EQ(c->put_Font80(nullptr), S_FALSE);
  ASSERT_EQ(c->get_Font80(&got), S_OK);
  EXPECT_EQ(got, mono);
  got->Release();
  EXPECT_EQ(c->put_FontData(same), S_OK);
  QvcFont put;
  ASSERT_TRUE(qvc_read_font(mono, &put));

  qortest::TempDir dir;
  std::wstring file = dir.path().wstring() + L"\\fonts.qvc";
  BSTR name = SysAllocString(file.c_str());
  BOOL ok = 0;
  EXPECT_EQ(c->Save(name, &ok), S_OK);
  // Save and Load report success as -1, the COM form of true, whereas ShowProperties below reports
  // 1.
  EXPECT_EQ(ok, -1);
  char height[32] = {}, weight[32] = {};
  std::string narrow(file.begin(), file.end());
  GetPrivateProfileStringA("Font", "fontHeight80", "", height, sizeof height, narrow.c_str());
  GetPrivateProfileStringA("Font", "fontWeightData", "", weight, sizeof weight, narrow.c_str());
  HDC dc = GetDC(nullptr);
  int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // The file stores a height that depends on the screen's resolution, so the expected text is
  // computed with the resolution of the machine running the test.
  EXPECT_EQ(std::string(height), std::to_string(qvc_height_from_size(put.size, ppi)));
  EXPECT_EQ(std::string(weight), "bold");

  IQvConfiguration* again = dll().create();
  EXPECT_EQ(again->Load(name, &ok), S_OK);
  EXPECT_EQ(ok, -1);
  ASSERT_EQ(again->get_FontData(&got), S_OK);
  ASSERT_TRUE(qvc_read_font(got, &d));
  EXPECT_EQ(d.name, u"DejaVu Sans Mono");
  EXPECT_EQ(d.weight, 700);
  // Only a positive size is asked for, since the size has passed through a whole-number height and
  // need not come back exactly.
  EXPECT_GT(d.size, 0);
  got->Release();

  BSTR missing = SysAllocString((dir.path().wstring() + L"\\none.qvc").c_str());
  // Preset to a value that means neither outcome, so the 0 must have been written by the call. A
  // missing file shows only in this flag; the HRESULT is still S_OK.
  ok = 5;
  EXPECT_EQ(again->Load(missing, &ok), S_OK);
  EXPECT_EQ(ok, 0);
  ok = 5;
  EXPECT_EQ(again->Save(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, 0);

  // A font asked for with size 0: whatever the system makes of it, no font
  // of size 0 is stored.
  IFontDisp* zero = font(L"DejaVu Sans Mono", 0);
  if (again->put_Font132(zero) == S_OK) {
    ASSERT_EQ(again->get_Font132(&got), S_OK);
    ASSERT_TRUE(qvc_read_font(got, &d));
    EXPECT_GT(d.size, 0);
    got->Release();
  }
  for (BSTR b : {name, missing}) SysFreeString(b);
  for (IFontDisp* f : {fixedsys, mono, same, zero}) f->Release();
  again->Release();
  c->Release();
}

// ---- The property frame --------------------------------------------------------

struct FrameCall {
  int calls = 0;
  std::wstring caption;
  std::vector<CLSID> pages;
  HRESULT inner_hr = S_OK;
  BOOL inner_success = 7;
  bool change = false;
  HRESULT answer = S_OK;
} g_frame;

// Stands in for the system's property frame. The function type has no parameter for user data, so
// orders and findings pass through the global g_frame. It calls ShowProperties again from inside,
// and can play a page that edits the host name.
HRESULT test_frame(LPCOLESTR caption, IUnknown* object, ULONG count, const CLSID* pages, LCID) {
  ++g_frame.calls;
  g_frame.caption = caption;
  // The array belongs to the caller, so the ids are copied for the checks made after the frame has
  // returned.
  g_frame.pages.assign(pages, pages + count);
  IQvConfiguration* c = nullptr;
  if (FAILED(object->QueryInterface(IID_IQvConfiguration, reinterpret_cast<void**>(&c))))
    return E_NOINTERFACE;
  // A second frame while this one is open.
  g_frame.inner_hr = c->ShowProperties(&g_frame.inner_success);
  if (g_frame.change) {
    BSTR host = SysAllocString(L"from a page");
    c->put_Hostname(host);
    SysFreeString(host);
  }
  c->Release();
  return g_frame.answer;
}

TEST_F(Ole, ShowPropertiesThroughTheFrameFunction) {
  IQvConfiguration* c = nullptr;
  // The object is made by the CQvConfig class linked into the test, not by the DLL's factory,
  // because it is this class whose frame function is replaced on the next line.
  ASSERT_EQ(CQvConfig::Create(nullptr, IID_IQvConfiguration, reinterpret_cast<void**>(&c)), S_OK);
  CQvConfig::PropertyFrameFn old = CQvConfig::SetPropertyFrame(test_frame);
  struct Row {
    bool change;
    HRESULT answer;
    BOOL success;
  } rows[] = {{true, S_OK, 1}, {false, S_OK, 0}, {true, E_OUTOFMEMORY, 0}};
  for (const Row& r : rows) {
    // Starts each row from clean records, so the call count below is that of one row.
    g_frame = FrameCall{};
    g_frame.change = r.change;
    g_frame.answer = r.answer;
    BOOL success = 7;
    // The call answers S_OK in all rows, even when the frame fails with E_OUTOFMEMORY; only the
    // success flag tells the rows apart.
    EXPECT_EQ(c->ShowProperties(&success), S_OK);
    EXPECT_EQ(success, r.success);
    // One call although test_frame asked for a second frame: the inner ShowProperties was turned
    // away with E_FAIL before it reached the frame function. Otherwise the two would call each
    // other without end.
    EXPECT_EQ(g_frame.calls, 1);
    EXPECT_EQ(g_frame.inner_hr, E_FAIL);
    EXPECT_EQ(g_frame.inner_success, 0);
  }
  EXPECT_EQ(g_frame.caption, L"QV Configuration");
  // The pages must arrive in exactly this order, and the second id does not continue the numbering
  // of the others, so sorting the list would break it.
  const wchar_t* order[] = {
      L"{7DCB111B-AA2D-11D2-9B80-00805F612F14}", L"{55066A11-B524-11D2-9B8C-00805F612F14}",
      L"{7DCB111C-AA2D-11D2-9B80-00805F612F14}", L"{7DCB111D-AA2D-11D2-9B80-00805F612F14}",
      L"{7DCB111E-AA2D-11D2-9B80-00805F612F14}"};
  ASSERT_EQ(g_frame.pages.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // A GUID in braces takes 38 characters and a NUL, so 40 is enough.
    wchar_t s[40];
    StringFromGUID2(g_frame.pages[i], s, 40);
    EXPECT_STREQ(s, order[i]);
  }
  // The frame function is set for the class and not for this object, so the old one is put back
  // for whatever runs next.
  CQvConfig::SetPropertyFrame(old);
  c->Release();
}

}  // namespace
