// The tests' embeddable object as an in-process server: qv.exe embeds it
// by its ProgID "Qor.TestObject" once DllRegisterServer has entered this
// library and the ProgID in the Wine prefix; DllUnregisterServer takes
// both out again, so that later tests find no such class.
#include <olectl.h>
#include <windows.h>

#include <string>

#include "qv_oletestobject.h"

namespace {

using qvtest::kTestObjectClsid;

qvtest::TestFactory g_factory;

// The machine's classes: a user's own classes are not always seen by
// every COM client under Wine.
const wchar_t kClassesKey[] = L"Software\\Classes\\";
const wchar_t kProgId[] = L"Qor.TestObject";

std::wstring classId() {
  wchar_t id[64] = L"";
  StringFromGUID2(kTestObjectClsid, id, 64);
  return id;
}

HMODULE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

bool setText(const std::wstring& keyName, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
                  ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool removed(const std::wstring& keyName) {
  const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyName.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kTestObjectClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

// Objects may outlive every reference the library can count: it stays.
HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = L"";
  const DWORD n = GetModuleFileNameW(thisModule(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  const std::wstring cls = std::wstring(kClassesKey) + L"CLSID\\" + classId();
  const bool ok = setText(cls + L"\\InprocServer32", nullptr, path) &&
                  setText(cls + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                  setText(cls + L"\\ProgID", nullptr, kProgId) &&
                  setText(std::wstring(kClassesKey) + kProgId + L"\\CLSID", nullptr, classId());
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT WINAPI DllUnregisterServer() {
  const bool a = removed(std::wstring(kClassesKey) + L"CLSID\\" + classId());
  const bool b = removed(std::wstring(kClassesKey) + kProgId);
  return a && b ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"
