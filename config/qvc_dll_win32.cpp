// qvc.dll: the library entry and the exports of the configuration object.
#include "qvc_object.h"
#include "qvc_pages_win32.h"
#include "qvc_selfreg.h"

namespace {

// DllGetClassObject passes this table and its computed length to ck::get_class_object, so an added
// row is counted without further change. Each row pairs a class id with the function that creates
// the object.
const ck::ClassEntry kObjects[] = {
    {&CLSID_QvConfiguration, &CQvConfig::Create},
    {&CQvConfig::kPages[0], &qvc_pages::create_app_server},
    {&CQvConfig::kPages[1], &qvc_pages::create_qorshell},
    {&CQvConfig::kPages[2], &qvc_pages::create_locale},
    {&CQvConfig::kPages[3], &qvc_pages::create_font},
    {&CQvConfig::kPages[4], &qvc_pages::create_automation},
};

// Takes no parameters so that its address can be given to qvc_register_server_for_current_user;
// DllRegisterServer runs the same step directly.
HRESULT register_machine_wide() { return qvc_register_server(true, false); }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    ck::Module::attach(instance);
  else if (reason == DLL_PROCESS_DETACH)
    ck::Module::detach();
  return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return ck::Module::can_unload_now(); }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  // No C++ exception may cross into the COM caller, so whatever is thrown comes back as
  // E_OUTOFMEMORY, even when memory was not the cause.
  try {
    return ck::get_class_object(kObjects, sizeof kObjects / sizeof kObjects[0], clsid, iid, out);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  try {
    return register_machine_wide();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

extern "C" HRESULT WINAPI DllRegisterServerForCurrentUser() {
  try {
    return qvc_register_server_for_current_user(&register_machine_wide);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  try {
    // Only the first argument differs from register_machine_wide: false here, true there.
    return qvc_register_server(false, false);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
