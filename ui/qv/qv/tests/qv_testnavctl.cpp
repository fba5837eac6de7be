// The tests' navigator control as an in-process server: qv.exe makes it by
// its class id once DllRegisterServer has entered this library in the Wine
// prefix; DllUnregisterServer takes the entry out again, so that tests
// which expect no control find none.
#include <windows.h>

#include <string>

#include "qv_navigator_control.h"

namespace {

using qortest_navigator::kControlClsid;
using qortest_navigator::TestFactory;

TestFactory g_factory;

// The machine's classes: a user's own classes are not always seen by
// every COM client under Wine.
const wchar_t kClassesKey[] = L"Software\\Classes\\CLSID\\";

std::wstring classKey() {
  wchar_t id[64] = L"";
  StringFromGUID2(kControlClsid, id, 64);
  return std::wstring(kClassesKey) + id;
}

bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kControlClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

// The control's window class and procedure live here: the library stays.
HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = L"";
  const DWORD n = GetModuleFileNameW(qortest_navigator::thisModule(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  HKEY key = nullptr;
  const std::wstring name = classKey() + L"\\InprocServer32";
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  const bool ok = setText(key, nullptr, path) && setText(key, L"ThreadingModel", L"Apartment");
  RegCloseKey(key);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT WINAPI DllUnregisterServer() {
  const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, classKey().c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"
