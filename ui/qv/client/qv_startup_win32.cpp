// The client's default configuration file from the registry and qv.ini.
#include <windows.h>

#include <string>

#include "qv_startup.h"

std::string qvGetDefaultConfigurationFile(const std::string& env, const std::string& root) {
  // 260 characters and the NUL; a longer value counts as unreadable.
  char value[261] = {};
  DWORD size = sizeof value;
  const std::string key = "SOFTWARE\\Tolm\\" + env + "\\Configuration";
  std::string registry;
  const bool fromRegistry = !env.empty() && RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Default",
                                                         RRF_RT_REG_SZ, nullptr, value,
                                                         &size) == ERROR_SUCCESS;
  if (fromRegistry) registry = value;
  std::string ini;
  bool fromIni = false;
  if (!fromRegistry && !root.empty()) {
    const std::string file = root + "\\lib\\qv.ini";
    char text[261] = {};
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
      GetPrivateProfileStringA("Defaults", "Dconfiguration", "", text, sizeof text,
                               file.c_str());
      ini = text;
      fromIni = true;
    }
  }
  return qvDefaultConfigurationFile(fromRegistry ? &registry : nullptr, fromIni ? &ini : nullptr);
}

std::string qvGetConfigurationStoragePath(const std::string& env) {
  // As the default file: 260 characters at most, a longer value unreadable
  // (a cut path would name another folder).
  char value[261] = {};
  DWORD size = sizeof value;
  const std::string key = "SOFTWARE\\Tolm\\" + env + "\\Configuration";
  if (env.empty() || RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "StoragePath", RRF_RT_REG_SZ,
                                  nullptr, value, &size) != ERROR_SUCCESS)
    return "";
  return value;
}
