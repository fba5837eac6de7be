// qvc.dll's self-registration under Wine: the keys DllRegisterServer
// writes and DllUnregisterServer removes, and the current-user fallback
// after a machine-wide attempt that fails (injected: Wine lets anyone write
// the machine hive).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "comkit.h"
#include "qvc_selfreg.h"

namespace {

// Checks the registration from both ends: one test drives the exports of the built DLL and looks
// in HKEY_CLASSES_ROOT, the other calls the registration functions linked into this program and
// looks below the user's own classes key. Both hand a root, a path prefix and the expected server
// path to the same checks, which walk one table of classes. Each test ends by unregistering, and
// the second relies on a user hive that holds none of these keys when it starts.
const wchar_t kConfigClsid[] = L"{6C0FA3D6-A9F4-11D2-9B80-00805F612F14}";
const wchar_t kLibId[] = L"{6C0FA3C9-A9F4-11D2-9B80-00805F612F14}";

// The progId stands here without a version; the checks append ".1" for the versioned key.
struct Class {
  const wchar_t* progId;
  const wchar_t* description;
  const wchar_t* clsid;
} kClasses[] = {
    {L"Tolm.Configuration", L"QvConfiguration Class", kConfigClsid},
    {L"Tolm.QvCApplicationServerPage", L"QvCApplicationServerPage Class",
     L"{7DCB111B-AA2D-11D2-9B80-00805F612F14}"},
    {L"Tolm.QvCLocalePage", L"QvCLocalePage Class", L"{7DCB111C-AA2D-11D2-9B80-00805F612F14}"},
    {L"Tolm.QvCFontPage", L"QvCFontPage Class", L"{7DCB111D-AA2D-11D2-9B80-00805F612F14}"},
    {L"Tolm.QvCAutomationPage", L"QvCAutomationPage Class",
     L"{7DCB111E-AA2D-11D2-9B80-00805F612F14}"},
    {L"Tolm.QvCQorShellPage", L"QvCQorShellPage Class",
     L"{55066A11-B524-11D2-9B8C-00805F612F14}"},
};

// A key that exists but cannot be opened for reading counts as absent too.
bool exists(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A null name reads the key's default value. The marker keeps a failed read apart from an empty
// string; text too long for the buffer or a value of a non-string type also yields it.
std::wstring value(HKEY root, const std::wstring& path, const wchar_t* name = nullptr) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return L"<missing>";
  return buffer;
}

// Every key the six scripts write, below ROOT (a classes root).
void expectRegistered(HKEY root, const std::wstring& base, const std::wstring& module) {
  // BASE must be empty or end in a backslash, because key names are appended to it directly. With
  // base "Software\Classes\" the first class gives v = "Tolm.Configuration.1" below
  // "Software\Classes\".
  for (const Class& c : kClasses) {
    const std::wstring p = c.progId, v = p + L".1", cls = base + L"CLSID\\" + c.clsid;
    EXPECT_EQ(value(root, base + v), c.description) << v;
    EXPECT_EQ(value(root, base + v + L"\\CLSID"), c.clsid) << v;
    EXPECT_EQ(value(root, base + p), c.description) << p;
    EXPECT_EQ(value(root, base + p + L"\\CLSID"), c.clsid) << p;
    EXPECT_EQ(value(root, base + p + L"\\CurVer"), v) << p;
    EXPECT_EQ(value(root, cls), c.description) << p;
    EXPECT_TRUE(exists(root, cls + L"\\Programmable")) << p;
    // Windows paths ignore case, so the registered path may differ from MODULE in case alone.
    EXPECT_EQ(_wcsicmp(value(root, cls + L"\\InprocServer32").c_str(), module.c_str()), 0) << p;
    EXPECT_EQ(value(root, cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment") << p;
  }
  const std::wstring cfg = base + L"CLSID\\" + kConfigClsid;
  // ProgID names the versioned key and VersionIndependentProgID the plain one; swapping them would
  // fail here.
  EXPECT_EQ(value(root, cfg + L"\\ProgID"), L"Tolm.Configuration.1");
  EXPECT_EQ(value(root, cfg + L"\\VersionIndependentProgID"), L"Tolm.Configuration");
  EXPECT_EQ(value(root, cfg + L"\\TypeLib"), kLibId);
  const std::wstring itf = base + L"Interface\\{6C0FA3D5-A9F4-11D2-9B80-00805F612F14}";
  EXPECT_TRUE(exists(root, itf + L"\\ProxyStubClsid32"));
  EXPECT_TRUE(exists(root, itf + L"\\TypeLib"));
  EXPECT_TRUE(exists(root, base + L"TypeLib\\" + kLibId + L"\\1.0\\0\\win32"));
}

// Testing the top key of each entry is enough, since a registry subkey cannot outlive its parent.
void expectRemoved(HKEY root, const std::wstring& base) {
  for (const Class& c : kClasses) {
    EXPECT_FALSE(exists(root, base + c.progId)) << c.progId;
    EXPECT_FALSE(exists(root, base + c.progId + L".1")) << c.progId;
    EXPECT_FALSE(exists(root, base + L"CLSID\\" + c.clsid)) << c.progId;
  }
  EXPECT_FALSE(exists(root, base + L"Interface\\{6C0FA3D5-A9F4-11D2-9B80-00805F612F14}"));
  EXPECT_FALSE(exists(root, base + L"TypeLib\\" + kLibId));
}

std::wstring beside_me(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  // The +1 keeps the backslash: "C:\t\x.exe" has its last one at index 4, so five characters stay
  // and "C:\t\qvc.dll" results. Without a backslash, npos + 1 wraps to 0 and the bare name
  // remains.
  return p.substr(0, p.rfind(L'\\') + 1) + name;
}

TEST(QvcSelfRegistration, ExportsWriteAndRemoveTheKeys) {
  const std::wstring dll = beside_me(L"qvc.dll");
  HMODULE lib = LoadLibraryW(dll.c_str());
  ASSERT_NE(lib, nullptr);
  using Export = HRESULT(WINAPI*)();
  auto reg = reinterpret_cast<Export>(GetProcAddress(lib, "DllRegisterServer"));
  auto unreg = reinterpret_cast<Export>(GetProcAddress(lib, "DllUnregisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(unreg, nullptr);
  // Only its presence is tested here; the fallback needs an injected failure, which the next test
  // passes in directly.
  ASSERT_NE(GetProcAddress(lib, "DllRegisterServerForCurrentUser"), nullptr);

  ASSERT_EQ(reg(), S_OK);
  expectRegistered(HKEY_CLASSES_ROOT, L"", dll);
  // Registering again rewrites the class keys in place.
  ASSERT_EQ(reg(), S_OK);
  expectRegistered(HKEY_CLASSES_ROOT, L"", dll);

  ASSERT_EQ(unreg(), S_OK);
  expectRemoved(HKEY_CLASSES_ROOT, L"");
  // These parents are shared with other software, so unregistering must leave them in place.
  EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, L"CLSID"));
  EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, L"Interface"));
  FreeLibrary(lib);
}

int g_machineCalls = 0;
HRESULT failingMachineWide() {
  ++g_machineCalls;
  return E_ACCESSDENIED;
}
HRESULT passingMachineWide() {
  ++g_machineCalls;
  return S_OK;
}

TEST(QvcSelfRegistration, CurrentUserOnlyAfterAFailingMachineWideAttempt) {
  // The scripts and the type library of this test program's resources.
  ck::Module::attach(GetModuleHandleW(nullptr));
  const std::wstring base = L"Software\\Classes\\";
  // Reset so that the counts below also hold when the tests are repeated in one process.
  g_machineCalls = 0;
  ASSERT_EQ(qvc_register_server_for_current_user(&passingMachineWide), S_OK);
  EXPECT_EQ(g_machineCalls, 1);
  EXPECT_FALSE(exists(HKEY_CURRENT_USER, base + L"Tolm.Configuration"));

  ASSERT_EQ(qvc_register_server_for_current_user(&failingMachineWide), S_OK);
  // One more call, not two: the failed attempt is not retried.
  EXPECT_EQ(g_machineCalls, 2);
  wchar_t me[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, me, MAX_PATH);
  // The expected server is this executable, the module attached above, not qvc.dll.
  expectRegistered(HKEY_CURRENT_USER, base, me);

  // Takes the user's keys out again; left behind, they would fail the absence check above on the
  // next run.
  ASSERT_EQ(qvc_register_server(false, true), S_OK);
  expectRemoved(HKEY_CURRENT_USER, base);
  EXPECT_TRUE(exists(HKEY_CURRENT_USER, L"Software\\Classes"));
}

}  // namespace
