// The client's side of the configuration object.
#include "qv_config.h"

#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "nw_ipc.h"
#include "xcscstring.h"

// ---- Drivers ----------------------------------------------------------------------------------

unsigned short CQvConfigurationDriver::GetPortnumber() {
  unsigned short v = 0;
  getProperty(kPortnumber, VT_UI2, &v);
  return v;
}

IDispatch* CQvConfigurationDriver::GetFont(DISPID id) {
  IDispatch* font = nullptr;
  getProperty(id, VT_DISPATCH, &font);
  // An object can report success and still hand back a null pointer. Throwing here means no caller
  // has to test for null, and for FontData the same OleError makes qvReadConfiguration leave
  // hasFontData false.
  if (!font) throw fw::OleError(E_POINTER);
  return font;
}

bool CQvConfigurationDriver::callWithFile(DISPID id, const fw::String& file) {
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocStringLen(file.data(), static_cast<UINT>(file.size()));
  if (!name.bstrVal) throw fw::MemoryError();
  BOOL ok = FALSE;
  // The BSTR stays this function's own during the call, so it has to be freed whether invoke
  // returns or throws; the exception then goes on to the caller.
  try {
    invoke(id, DISPATCH_METHOD, VT_BOOL, &ok, {name});
  } catch (...) {
    VariantClear(&name);
    throw;
  }
  VariantClear(&name);
  return ok != FALSE;
}

bool CQvConfigurationDriver::ShowProperties() {
  BOOL changed = FALSE;
  invoke(kShowProperties, DISPATCH_METHOD, VT_BOOL, &changed);
  return changed != FALSE;
}

CY CQvFontDriver::GetSize() {
  CY v{};
  getProperty(2, VT_CY, &v);
  return v;
}
BOOL CQvFontDriver::GetBold() {
  BOOL v = FALSE;
  getProperty(3, VT_BOOL, &v);
  return v;
}
BOOL CQvFontDriver::GetItalic() {
  BOOL v = FALSE;
  getProperty(4, VT_BOOL, &v);
  return v;
}
short CQvFontDriver::GetWeight() {
  SHORT v = 0;
  getProperty(7, VT_I2, &v);
  return v;
}
void CQvFontDriver::SetWeight(short v) {
  VARIANT value;
  VariantInit(&value);
  // A VT_I2 value sits inside the VARIANT itself, so unlike the BSTR in callWithFile nothing has
  // to be cleared after the call.
  value.vt = VT_I2;
  value.iVal = v;
  putProperty(7, value);
}
short CQvFontDriver::GetCharset() {
  SHORT v = 0;
  getProperty(8, VT_I2, &v);
  return v;
}
void CQvFontDriver::SetCharset(short v) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I2;
  value.iVal = v;
  putProperty(8, value);
}

// ---- Reading the object -----------------------------------------------------------------------

namespace {

// The locale's multibyte form of TEXT, whole (the buffer holds any
// character); a character the locale lacks is reported by the string.
std::string localeText(const fw::String& text) {
  XcsCString s(std::u16string(text.begin(), text.end()));
  // Up to four bytes for each UTF-16 unit plus the terminator: 3 units get 13 bytes, and an empty
  // text still gets 1.
  std::vector<char> buffer(text.size() * 4 + 1);
  const int r = s.GetString(buffer.data(), buffer.size());
  // A result of -1 yields an empty text, not an exception, so the remaining settings are still
  // read.
  if (r == -1) return "";
  return buffer.data();
}

QvFontValues readFont(CQvConfigurationDriver& config, DISPID id) {
  CQvFontDriver font(config.GetFont(id), false);
  QvFontValues f;
  f.name = localeText(font.GetName());
  // CY counts in ten-thousandths, so a 9.75 point font is kept as 97500.
  f.size = font.GetSize().int64;
  f.bold = font.GetBold() != FALSE;
  f.italic = font.GetItalic() != FALSE;
  return f;
}

}  // namespace

// Reads one property after another through the driver. An exception from a read outside the
// FontData block leaves the function, so the caller gets either a full set of values or none.
QvConfigurationValues qvReadConfiguration(CQvConfigurationDriver& c) {
  using D = CQvConfigurationDriver;
  QvConfigurationValues v;
  v.serverEnv = localeText(c.GetText(D::kServerQOR));
  v.serverShell = localeText(c.GetText(D::kQorshell));
  v.command = localeText(c.GetText(D::kCommand));
  v.protocol = localeText(c.GetText(D::kProtocol));
  v.hostName = localeText(c.GetText(D::kHostname));
  v.domain = localeText(c.GetText(D::kDomain));
  v.userName = localeText(c.GetText(D::kUsername));
  {
    fw::String password = c.GetText(D::kPassword);
    v.password = localeText(password);
    // The characters are zeroed while the string still owns them. SecureZeroMemory is needed
    // because a compiler may drop a plain memset on memory that is about to be released.
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
  }
  v.loginDialog = localeText(c.GetText(D::kLoginDialog));
  v.port = c.GetPortnumber();
  v.locale = localeText(c.GetText(D::kLocale));
  v.rtlReading = localeText(c.GetText(D::kRTLReading));
  v.className = localeText(c.GetText(D::kClassName));
  v.classId = localeText(c.GetText(D::kCLSID));
  v.font80 = readFont(c, D::kFont80);
  v.font132 = readFont(c, D::kFont132);
  try {
    v.fontData = readFont(c, D::kFontData);
    v.hasFontData = true;
  } catch (const fw::OleError&) {
    // An older configuration object has no data font.
    v.hasFontData = false;
  }
  return v;
}

// ---- Per-user registration --------------------------------------------------------------------

bool QvPerUserRegistration::DetectPerUser(const std::string& root, HKEY machine) {
  HKEY tolm = nullptr;
  // If the key cannot be opened, no machine-wide environment can be found, and the answer is
  // per-user.
  if (RegOpenKeyExW(machine ? machine : HKEY_LOCAL_MACHINE, L"SOFTWARE\\Tolm", 0, KEY_READ,
                    &tolm) != ERROR_SUCCESS)
    return true;
  const fw::String wroot = fw::widen(root);
  bool perUser = true;
  // Each subkey is one environment. The loop stops at the first whose QOR value equals ROOT, or
  // when the enumeration ends.
  for (DWORD i = 0; perUser; ++i) {
    wchar_t name[513];
    DWORD length = 513;
    const LONG r = RegEnumKeyExW(tolm, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name over 512 characters names no environment
    if (r != ERROR_SUCCESS) break;
    HKEY env = nullptr;
    if (RegOpenKeyExW(tolm, name, 0, KEY_READ, &env) != ERROR_SUCCESS) continue;
    wchar_t qor[513] = {};
    DWORD type = 0;
    // One wchar_t is held back for the terminator: 1024 of the 1026 bytes are offered, so the
    // index written below is at most 512, the last element. A longer value fails the query and its
    // environment is skipped.
    DWORD bytes = sizeof qor - sizeof(wchar_t);
    if (RegQueryValueExW(env, L"QOR", nullptr, &type, reinterpret_cast<BYTE*>(qor), &bytes) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // Registry strings need not be stored with a terminator. "D:\E" stored as 8 bytes gets its
      // zero at index 4.
      qor[bytes / sizeof(wchar_t)] = 0;
      // Only a non-empty value containing ":\" counts, compared as a whole and without regard to
      // case: "D:\Env" matches a ROOT of "d:\env".
      if (qor[0] && std::wcsstr(qor, L":\\") && _wcsicmp(qor, wroot.c_str()) == 0) perUser = false;
    }
    RegCloseKey(env);
  }
  RegCloseKey(tolm);
  return perUser;
}

void QvPerUserRegistration::Run(const std::string& root, HKEY machine) {
  // Detection has to come first. For a machine-wide environment nothing is registered and the
  // policies keep their values, which start as true.
  perUser_ = DetectPerUser(root, machine);
  if (!perUser_) return;
  const std::string ini = root + "\\LIB\\QVCENTRAL.INI";
  // A policy is off only when its value is "no" in any letter case. A missing file, a missing key
  // or any other text leaves it on.
  auto policy = [&](const char* key) {
    char value[261] = {};
    GetPrivateProfileStringA("policies", key, "", value, sizeof value, ini.c_str());
    return _stricmp(value, "no") != 0;
  };
  passwordPolicy_ = policy("passwordstorage");
  editPolicy_ = policy("configedit");
  // The library beside the program, by its full path: a name alone would
  // also be looked for in the current folder, where anyone may put one.
  fw::String path = L"qvc.dll";
  wchar_t program[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
  // A return of MAX_PATH + 1 means the path was cut to fit the buffer, so it is not used.
  if (n > 0 && n <= MAX_PATH) {
    fw::String folder(program, n);
    // Everything up to and including the last backslash is kept: "C:\App\qv.exe" gives
    // "C:\App\qvc.dll".
    path = folder.substr(0, folder.find_last_of(L'\\') + 1) + L"qvc.dll";
  }
  // With a full path, the altered search order makes Windows look for the library's own
  // dependencies in its folder, not the program's. A failed load or registration is not reported,
  // and start-up goes on.
  if (HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
    using Register = HRESULT(STDAPICALLTYPE*)();
    auto fn = reinterpret_cast<Register>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServerForCurrentUser")));
    // The current-user entry point is preferred; the general one is called only when the library
    // does not export it.
    if (!fn)
      fn = reinterpret_cast<Register>(
          reinterpret_cast<void*>(GetProcAddress(library, "DllRegisterServer")));
    if (fn) fn();
    FreeLibrary(library);
  }
  QvRegisterTypeLibrary(GetModuleHandleW(nullptr));
}

bool QvRegisterTypeLibrary(HINSTANCE instance, const wchar_t* path) {
  // {00000001-5000-11CE-AAA8-00608C50C597}
  static const GUID kLibrary = {
      0x00000001, 0x5000, 0x11CE, {0xAA, 0xA8, 0x00, 0x60, 0x8C, 0x50, 0xC5, 0x97}};
  fw::String file;
  if (path) {
    file = path;
  } else {
    wchar_t program[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameW(instance, program, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return false;
    file.assign(program, n);
    file.erase(file.find_last_of(L'\\') + 1);
    file += L"qv.tlb";
  }
  ITypeLib* lib = nullptr;
  // REGKIND_NONE loads the library without registering it, so its id can be checked before
  // anything is written to the registry.
  if (FAILED(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &lib))) return false;
  TLIBATTR* attr = nullptr;
  bool ours = false;
  if (SUCCEEDED(lib->GetLibAttr(&attr))) {
    ours = IsEqualGUID(attr->guid, kLibrary) != FALSE;
    lib->ReleaseTLibAttr(attr);
  }
  bool ok = false;
  if (ours) {
    // The registration functions take a non-const OLECHAR pointer, hence a writable, terminated
    // copy of the path.
    std::vector<wchar_t> text(file.begin(), file.end());
    text.push_back(0);
    ok = SUCCEEDED(RegisterTypeLib(lib, text.data(), nullptr));
    // Machine-wide registration usually fails without administrator rights; the current user's
    // part of the registry is then tried.
    if (!ok) {
      using ForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
      // Looked up at run time, so a system without this function gives false and the program still
      // starts.
      auto forUser = reinterpret_cast<ForUser>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "RegisterTypeLibForUser")));
      ok = forUser && SUCCEEDED(forUser(lib, text.data(), nullptr));
    }
  }
  lib->Release();
  return ok;
}

// ---- The temporary class ----------------------------------------------------------------------

bool qvRegisterTemporaryClass(QvStartupSettings* s, const std::string& file, HKEY root) {
  HKEY classes = root ? root : HKEY_CLASSES_ROOT;
  wchar_t name[40];
  bool found = false;
  for (int i = 0; i <= 999999 && !found; ++i) {
    // The longest name is 28 characters, 22 of prefix and 6 digits, which fits the 40 with its
    // terminator.
    std::swprintf(name, 40, L"Tolm.Application.Temp.%06d", i);
    HKEY key = nullptr;
    if (RegOpenKeyExW(classes, name, 0, KEY_READ, &key) == ERROR_SUCCESS)
      RegCloseKey(key);
    else
      found = true;
  }
  if (!found) return false;
  GUID id;
  if (FAILED(CoCreateGuid(&id))) return false;
  wchar_t idText[64];
  if (!StringFromGUID2(id, idText, 64)) return false;
  // The program path is quoted: a path with blanks would otherwise start
  // another program.
  const fw::String tail = L"\"" + fw::widen(file) + L"\"";
  if (!fw::registerServerClass(id, name, L"Tolm Application",
                               {{L"CLSID\\%1\\LocalServer32", L"\"%3\" /Automation ", tail.c_str()},
                                {L"CLSID\\%1\\ProgID", L"%2"},
                                {L"CLSID\\%1\\InprocHandler32", L"ole32.dll"},
                                {L"%2\\CLSID", L"%1"}},
                               classes)) {
    // The failure may have come after some keys were written, so whatever exists under this class
    // id and name is taken out again.
    fw::unregisterServerClass(idText, name, classes);
    return false;
  }
  // The buffers are filled only after the registration succeeded; on every failure S keeps its old
  // class name and id. qvUnregisterTemporaryClass later finds the class through these two texts.
  qvCopySetting(s->className, fw::narrow(name).c_str());
  qvCopySetting(s->classId, fw::narrow(idText).c_str());
  return true;
}

// Takes the class name and id that qvRegisterTemporaryClass stored in S. The 22 characters
// compared are the whole prefix before the digits, so an empty class name removes nothing.
void qvUnregisterTemporaryClass(const QvStartupSettings& s, HKEY root) {
  // Only a temporary class of this program's naming is removed.
  if (std::strncmp(s.className, "Tolm.Application.Temp.", 22) != 0) return;
  fw::unregisterServerClass(fw::widen(s.classId), fw::widen(s.className), root);
}

// ---- Remote start -----------------------------------------------------------------------------

void qvPublishRemoteStart(const QvStartupSettings& s) {
  // The initialisers are matched by position. Most are texts, so a changed member order in
  // IpcEmbeddedRemote could swap two of them without a compile error.
  const IpcEmbeddedRemote values{s.hostName, s.port,     s.userName, s.domain,
                                 s.serverEnv, s.protocol, s.password};
  ipc_set_embedded_remote(&values);
}
