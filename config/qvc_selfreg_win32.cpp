// qvc.dll's self-registration.
#include "qvc_selfreg.h"

#include <oleauto.h>

#include <string>

#include "QvCLib.h"
#include "comkit.h"

namespace {

// Registers or removes the module's classes by running one registry script per class, and its type
// library through OLE Automation. One flag chooses machine-wide or current-user for both, and the
// fallback at the end repeats a failed machine-wide registration for the current user.
std::wstring module_path() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(ck::Module::instance(), path, MAX_PATH);
  // A full buffer means the path was cut, so it counts as failure and no partial path gets
  // registered.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  return path;
}

// The current-user forms of the type library registration, which the
// cross headers do not declare.
using RegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using UnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

void* oleaut(const char* name) {
  HMODULE m = GetModuleHandleW(L"oleaut32.dll");
  // The lookup at run time lets the module load where the function is absent; registration then
  // gives E_NOTIMPL and removal does nothing.
  return m ? reinterpret_cast<void*>(GetProcAddress(m, name)) : nullptr;
}

HRESULT register_type_library(std::wstring path, bool current_user) {
  ITypeLib* lib = nullptr;
  // REGKIND_NONE only loads the library, so the branch below alone decides where it is registered.
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
  if (FAILED(hr)) return hr;
  std::wstring dir = path.substr(0, path.rfind(L'\\') + 1);
  if (current_user) {
    auto fn = reinterpret_cast<RegisterForUser>(oleaut("RegisterTypeLibForUser"));
    hr = fn ? fn(lib, path.data(), dir.data()) : E_NOTIMPL;
  } else {
    hr = RegisterTypeLib(lib, path.data(), dir.data());
  }
  lib->Release();
  return hr;
}

void unregister_type_library(bool current_user) {
  if (current_user) {
    auto fn = reinterpret_cast<UnregisterForUser>(oleaut("UnRegisterTypeLibForUser"));
    if (fn) fn(LIBID_QvCLib, 1, 0, 0, SYS_WIN32);
  } else {
    UnRegisterTypeLib(LIBID_QvCLib, 1, 0, 0, SYS_WIN32);
  }
}

}  // namespace

HRESULT qvc_register_server(bool do_register, bool current_user) {
  const std::wstring path = module_path();
  if (path.empty()) return E_FAIL;
  const std::wstring dir = path.substr(0, path.rfind(L'\\'));
  const ck::Replacements reps = {
      {L"RootKey_Start", current_user ? L"HKCU { Software { Classes" : L"HKCR"},
      {L"RootKey_End", current_user ? L"} }" : L""},
      {L"MODULE", path},
      {L"MODULEDIR", dir},
  };
  HRESULT result = S_OK;
  if (!do_register) {
    // The type library first: its keys lie inside what the scripts remove;
    // one that was never registered is no failure.
    unregister_type_library(current_user);
  }
  for (UINT id : kQvcScripts) {
    HRESULT hr = ck::run_registry_script(id, do_register, reps);
    // The remaining scripts still run after a failure, and the first error is the one returned.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (do_register && SUCCEEDED(result)) result = register_type_library(path, current_user);
  return result;
}

HRESULT qvc_register_server_for_current_user(HRESULT (*machine_wide)()) {
  const HRESULT hr = machine_wide();
  if (SUCCEEDED(hr)) return hr;
  return qvc_register_server(true, true);
}
