// The configuration file over the system's functions.
#include "qvc_platform.h"

#include <shlobj.h>
#include <windows.h>

#include "al_reg.h"

namespace {

class Win32Profile : public QvcProfile {
 public:
  Read get(const std::string& file, const char* section, const char* key, const char* def,
           unsigned size, std::string* out) override {
    // GetPrivateProfileStringA reports a cut value by returning size - 1. With a size of 10, eight
    // characters are taken, while nine are refused even if they were the whole value.
    std::string buffer(size, '\0');
    DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file.c_str());
    // A value that fills the buffer may have been cut: it is not taken.
    bool full = size < 2 || n >= size - 1;
    out->assign(buffer.data(), full ? 0 : n);
    // Wiped on both paths, so a value that was read remains only in out.
    SecureZeroMemory(buffer.data(), buffer.size());
    return full ? Read::kTooLong : Read::kOk;
  }
  bool put(const std::string& file, const char* section, const char* key,
           const std::string& value) override {
    // An empty value is passed as an empty string, which keeps the key with nothing after it. A
    // null pointer would delete the key.
    return WritePrivateProfileStringA(section, key, value.c_str(), file.c_str()) != 0;
  }
};

// A string value of at most SIZE bytes of an open key.
bool read_string(HKEY root, const std::string& path, const char* name, DWORD size,
                 std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::string buffer(size + 1, '\0');
  // One byte less than the buffer is offered, and a longer value fails with ERROR_MORE_DATA
  // instead of being cut. The stored terminator counts, so a size of 256 allows 255 characters.
  DWORD type = 0, bytes = size;
  LONG r =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // The byte count normally includes the terminator, but registry data may lack it or hold
  // several. Trimming the nulls handles each case.
  buffer.resize(bytes);
  while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
  *out = buffer;
  return true;
}

bool folder(int csidl, std::string* out) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return false;
  *out = path;
  return !out->empty();
}

}  // namespace

// The first call measures and detects loss, the second converts. On failure out is left empty.
bool QvcWin32Host::to_local(std::u16string_view text, std::string* out) {
  out->clear();
  // The conversion call rejects a length of zero, so empty text is answered here as a success.
  if (text.empty()) return true;
  const wchar_t* w = reinterpret_cast<const wchar_t*>(text.data());
  int wn = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  UINT cp = CP_THREAD_ACP;
  int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, wn, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  out->resize(static_cast<size_t>(n));
  WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, wn, out->data(), n, nullptr, nullptr);
  return true;
}

// Unlike to_local this reports no failure: a conversion that fails gives an empty string.
std::u16string QvcWin32Host::from_local(std::string_view text) {
  if (text.empty()) return {};
  int n =
      MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
  return out;
}

QvcProfile* QvcWin32Platform::profile() {
  static Win32Profile p;
  return &p;
}

bool QvcWin32Platform::current_user(std::string* out) {
  char name[321 + 1];
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size)) return false;
  *out = name;
  // The buffer holds 321 characters and a terminator, but a name of 321 is refused: 320 is the
  // longest accepted.
  return !out->empty() && out->size() <= 320;
}

int QvcWin32Platform::pixels_per_inch() {
  HDC dc = GetDC(nullptr);
  int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  // Falls back to 96 so that callers can divide by the result.
  return ppi > 0 ? ppi : 96;
}

bool QvcWin32Platform::file_exists(const std::string& file) {
  DWORD a = GetFileAttributesA(file.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool QvcWin32Platform::copy_new(const std::string& from, const std::string& to) {
  // TRUE makes the copy fail when the target exists, so an existing file is never overwritten.
  return CopyFileA(from.c_str(), to.c_str(), TRUE) != 0;
}

bool QvcWin32Platform::remove_file(const std::string& file) {
  return DeleteFileA(file.c_str()) != 0;
}

// Lists the subkeys by name without checking what they contain; a missing parent key gives an
// empty list.
std::vector<std::string> QvcWin32Platform::instances() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Tolm", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return names;
  for (DWORD i = 0; i < 10000; ++i) {
    char name[256];
    // Set again on each pass, because the call replaces it with the length of the name just read.
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

bool QvcWin32Platform::storage_path(const std::string& instance, std::string* out) {
  return read_string(HKEY_CURRENT_USER, "SOFTWARE\\Tolm\\" + instance + "\\Configuration",
                     "StoragePath", 256, out);
}

bool QvcWin32Platform::qor_u(const std::string& instance, std::string* out) {
  char buffer[1024] = {};
  if (!al_reg_get_product_string(instance.c_str(), "Environment", "QOR_U", buffer, sizeof buffer,
                                 al_reg_view() | 1))
    return false;
  *out = buffer;
  return !out->empty();
}

bool QvcWin32Platform::common_documents(std::string* out) {
  return folder(CSIDL_COMMON_DOCUMENTS, out);
}

bool QvcWin32Platform::app_data(std::string* out) { return folder(CSIDL_APPDATA, out); }

bool QvcWin32Platform::use_qvc_dll(const std::string& instance) {
  HKEY key = nullptr;
  std::string path = "Software\\Tolm\\" + instance + "\\Configuration";
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  BYTE buffer[512];
  DWORD size = sizeof buffer;
  // Only the presence of the value counts, so one that holds 0 also answers true. ERROR_MORE_DATA
  // means it exists but exceeds the buffer.
  LONG r = RegQueryValueExA(key, "USE_QVC_DLL", nullptr, nullptr, buffer, &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
}

QvcPlatform* qvc_system_platform() {
  // Built on the first call and kept until the process ends; callers must not delete it.
  static QvcWin32Platform p;
  return &p;
}
