// The per-file automation class in the registry: CQvConfig's steps over
// the portable decision and naming.
//
// The class is written under the user's classes (HKEY_CURRENT_USER
// "Software\Classes", the classes root when that cannot be opened) and read
// and removed under HKEY_CLASSES_ROOT, where the system shows the user's
// classes over the machine's. Where that view is missing (an emulator that
// keeps the two apart), SetClassReadRoot points the readers elsewhere.
#include <objbase.h>

#include <string>

#include "al_env.h"
#include "al_reg.h"
#include "qvc_file.h"
#include "qvc_object.h"
#include "qvc_platform.h"
#include "qvc_register.h"

namespace {

HKEY g_read_root = HKEY_CLASSES_ROOT;

bool read_sz(HKEY root, const std::string& path, const char* name, DWORD max, std::string* out) {
  std::string buffer(max, '\0');
  DWORD size = max;
  if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
      ERROR_SUCCESS)
    return false;
  buffer.resize(size > 0 ? size - 1 : 0);
  *out = buffer.c_str();
  return true;
}

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Win32ClassRegistry : public QvcClassRegistry {
 public:
  bool ProgIdClsid(const std::string& progId, std::string* clsid) override {
    if (progId.empty() || progId.find('\\') != std::string::npos) return false;
    return read_sz(g_read_root, progId + "\\CLSID", nullptr, 512, clsid);
  }
  bool ServerCommand(const std::string& clsid, std::string* command) override {
    if (clsid.empty() || clsid.find('\\') != std::string::npos) return false;
    return read_sz(g_read_root, "CLSID\\" + clsid + "\\LocalServer32", nullptr,
                   kQvcServerCommandMax, command);
  }
  bool FileExists(const std::string& path) override { return file_exists(path); }
  std::string NewClsid() override {
    GUID g;
    wchar_t text[64] = {};
    if (FAILED(CoCreateGuid(&g)) || StringFromGUID2(g, text, 64) == 0) return std::string();
    return std::string(text, text + wcslen(text));  // hexadecimal digits and marks only
  }
};

QvcPlatform* system_platform() { return qvc_system_platform(); }

bool local_text(const std::u16string& text, std::string* out) {
  if (!system_platform()->host()->to_local(text, out)) return false;
  if (out->size() > 511) out->resize(511);
  return true;
}

void set_sz(HKEY root, const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;  // single writes may fail; the rest goes on
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

bool windows_7_or_later() {
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&v)) return false;
#pragma GCC diagnostic pop
  return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 1);
}

}  // namespace

HKEY CQvConfig::SetClassReadRoot(HKEY root) {
  HKEY old = g_read_root;
  g_read_root = root ? root : HKEY_CLASSES_ROOT;
  return old;
}

int CQvConfig::FindClassServerFile(const std::string& clsid, const std::string& file) {
  Win32ClassRegistry reg;
  return qvcFindClassServerFile(reg, clsid, file);
}

bool CQvConfig::CheckClientClass(QvcConfig* c, const std::string& file) {
  std::string clsid, name;
  if (!local_text(c->clsid, &clsid) || !local_text(c->class_name, &name)) return false;
  Win32ClassRegistry reg;
  const bool useLibrary = qvc_use_configuration_library(system_platform(), file);
  if (!qvcCheckClientClass(reg, &clsid, &name, file, useLibrary, c->outside_storage))
    return false;
  c->clsid = system_platform()->host()->from_local(clsid);
  c->class_name = system_platform()->host()->from_local(name);
  return true;
}

void CQvConfig::RegisterClientClass(QvcConfig* c, const std::string& file) {
  QvcCommandSources src;
  src.exists = file_exists;
  src.environmentRoot = [](const std::string& f, std::string* root) {
    std::string instance;
    if (!qvc_find_instance_of_file(system_platform(), f, &instance)) return false;
    return read_sz(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\" + instance, "QOR", 256, root);
  };
  char me[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, me, MAX_PATH);
  if (n > 0 && n < MAX_PATH) src.hostProgram = me;
  std::string command, name, clsid;
  if (!qvcClientCommandLine(src, file, &command)) return;
  if (!local_text(c->class_name, &name) || !local_text(c->clsid, &clsid)) return;
  // Only a per-file class of the client, under a CLSID in registry form.
  if (!qvcIsClientClassName(name) || name.find('\\') != std::string::npos ||
      !qvcIsRegistryClsid(clsid))
    return;
  const std::string description = qvcClassDescription(name);
  HKEY root = HKEY_CLASSES_ROOT, user = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes", 0, KEY_ALL_ACCESS, &user) ==
      ERROR_SUCCESS)
    root = user;
  set_sz(root, name, nullptr, description);
  set_sz(root, name + "\\CLSID", nullptr, clsid);
  const std::string cls = "CLSID\\" + clsid;
  set_sz(root, cls, nullptr, description);
  set_sz(root, cls, "AppID", clsid);
  set_sz(root, cls + "\\InprocHandler32", nullptr, "ole32.dll");
  set_sz(root, cls + "\\LocalServer32", nullptr, command);
  set_sz(root, cls + "\\ProgID", nullptr, name);
  if (windows_7_or_later())
    set_sz(HKEY_LOCAL_MACHINE, "Software\\Classes\\AppID\\" + clsid, nullptr, description);
  else
    set_sz(root, "AppID\\" + clsid, nullptr, description);
  if (user) RegCloseKey(user);
}

void CQvConfig::UnregisterClientClass(const std::string& clsid, const std::string& class_name,
                                      const std::string& file) {
  Win32ClassRegistry reg;
  // A file names the class it removes: only a per-file class whose local
  // server names this very file goes, never another registration.
  if (!qvcMayUnregisterClientClass(reg, class_name, clsid, file)) return;
  // Missing keys are skipped.
  for (const std::string& key : {class_name, "CLSID\\" + clsid, "AppID\\" + clsid})
    al_reg_delete_tree(g_read_root, key.c_str(), al_reg_view());
  // The AppID key is also taken from where registration puts it on newer
  // systems, so it goes even when the readers see no machine classes.
  al_reg_delete_tree(HKEY_LOCAL_MACHINE, ("Software\\Classes\\AppID\\" + clsid).c_str(),
                     al_reg_view());
}
