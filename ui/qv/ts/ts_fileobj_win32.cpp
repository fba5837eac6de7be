// The file object on Windows: the raw file over a file handle, directories,
// deletion and attributes, and the open, save and folder dialogs.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_error.h"
#include "ts_eventsrc.h"
#include "ts_widget.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {

const wchar_t* w(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

class HandleFile : public TsRawFile {
 public:
  ~HandleFile() override { close(); }
  unsigned long open(const std::u16string& path, const TsOpenParams& p) override {
    close();
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, p.inherit ? TRUE : FALSE};
    handle_ = CreateFileW(w(path), p.access, p.share, &sa, p.disposition, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    return handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  unsigned long close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return 0;
    const BOOL ok = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok ? 0 : GetLastError();
  }
  unsigned long read(void* buffer, std::size_t length, std::size_t* got) override {
    *got = 0;
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, DWORD(length), &n, nullptr)) return GetLastError();
    *got = n;
    return 0;
  }
  unsigned long write(const void* bytes, std::size_t length) override {
    DWORD n = 0;
    if (!WriteFile(handle_, bytes, DWORD(length), &n, nullptr)) return GetLastError();
    return n == length ? 0 : ERROR_WRITE_FAULT;
  }
  unsigned long seek(std::int64_t offset, int from, std::uint64_t* position) override {
    LARGE_INTEGER distance, at;
    distance.QuadPart = offset;
    const DWORD method = from == 0 ? FILE_BEGIN : from == 1 ? FILE_CURRENT : FILE_END;
    if (!SetFilePointerEx(handle_, distance, &at, method)) return GetLastError();
    *position = std::uint64_t(at.QuadPart);
    return 0;
  }
  unsigned long length(std::uint64_t* bytes) override {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(handle_, &n)) return GetLastError();
    *bytes = std::uint64_t(n.QuadPart);
    return 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::u16string wide(const char* text) { return text && *text ? XcsCString(text).text() : u""; }

std::u16string expanded(const char* text) {
  return tsExpandPath(wide(text), tsRuntimePathLookup(), true);
}

char* internal(const std::u16string& text) {
  XcsCString s(text);
  char* bytes = s.newMultiByte();
  char* out = tsDupString(bytes ? bytes : "");
  delete[] bytes;
  return out;
}

// The system's window of the owner shell: a shell's window is the window
// layer's object, whose system handle the window system gives.
HWND ownerWindow(TsObjectRec* shell) {
  void* window = shell ? shell->window() : nullptr;
  return window ? static_cast<HWND>(TsWindowSystem::instance().handle(window)) : nullptr;
}

}  // namespace

std::unique_ptr<TsRawFile> tsSystemRawFile() { return std::make_unique<HandleFile>(); }

unsigned long tsMakeDirectory(const std::u16string& path) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateDirectoryW(w(path), &sa) ? 0 : GetLastError();
}
unsigned long tsRemoveDirectory(const std::u16string& path) {
  return RemoveDirectoryW(w(path)) ? 0 : GetLastError();
}
unsigned long tsDeleteFile(const std::u16string& path) {
  return DeleteFileW(w(path)) ? 0 : GetLastError();
}
unsigned long tsSetCloseAttributes(const std::u16string& path, bool readOnly, bool hidden) {
  const DWORD now = GetFileAttributesW(w(path));
  if (now == INVALID_FILE_ATTRIBUTES) return GetLastError();
  DWORD next = now & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  if (readOnly) next |= FILE_ATTRIBUTE_READONLY;
  if (hidden) next |= FILE_ATTRIBUTE_HIDDEN;
  if (next == 0) next = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(w(path), next) ? 0 : GetLastError();
}

Boolean TsFileObjectRec::showFileDialog() {
  HWND owner = ownerWindow(ownerShell);
  delete selection;
  selection = nullptr;
  const std::u16string title = wide(dialogTitle);
  std::u16string filter = wide(fileFilter);
  const std::u16string extension = wide(defaultFileExtension);
  std::u16string initial = expanded(directory);
  if (initial.empty()) {
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
      initial = reinterpret_cast<const char16_t*>(documents);
  }
  // The filter's pairs are separated by "|"; the dialog takes them NUL
  // separated with a double NUL at the end.
  if (!filter.empty()) {
    filter += (filter.back() == u'|') ? u"|" : u"||";
    for (char16_t& c : filter)
      if (c == u'|') c = 0;
  }
  std::vector<char16_t> name(kTsDialogNameChars, 0);
  if (fileName && *fileName) {
    const std::u16string preset = tsDialogPreset(expanded(fileName));
    std::memcpy(name.data(), preset.data(), preset.size() * sizeof(char16_t));
  }
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.empty() ? nullptr : reinterpret_cast<const wchar_t*>(filter.c_str());
  ofn.nFilterIndex = DWORD(fileFilterIndex);
  ofn.lpstrFile = reinterpret_cast<wchar_t*>(name.data());
  ofn.nMaxFile = DWORD(name.size());
  ofn.lpstrInitialDir = initial.empty() ? nullptr : w(initial);
  ofn.lpstrTitle = title.empty() ? nullptr : w(title);
  ofn.lpstrDefExt = extension.empty() ? nullptr : w(extension);
  ofn.Flags = tsDialogFlagsIn(static_cast<std::uint32_t>(flags));

  wchar_t saved[2048] = {};
  const DWORD savedLength = GetCurrentDirectoryW(2048, saved);
  if (!initial.empty()) SetCurrentDirectoryW(w(initial));
  const BOOL chosen = dialogType == 0 ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (savedLength > 0 && savedLength < 2048) SetCurrentDirectoryW(saved);

  if (!chosen) {
    const DWORD code = CommDlgExtendedError();
    if (code)
      error = -static_cast<std::int32_t>(code);
    else
      reason = 7;
    return 0;
  }
  TsDialogResult result;
  const bool multi = (ofn.Flags & kTsDialogMultiSelect) != 0;
  if (!tsParseDialogResult(name.data(), name.size(), ofn.nFileOffset, multi, &result)) {
    reason = 7;
    return 0;
  }
  selection = new std::vector<std::u16string>(result.paths);
  tsFreeString(directory);
  directory = internal(result.folder);
  fileCount = static_cast<std::int32_t>(result.paths.size());
  fileIndex = 1;
  tsFreeString(fileName);
  fileName = internal(result.paths.front());

  std::string names;
  const bool whole = tsBuildStringArray(
      result,
      [](const std::u16string& text) {
        XcsCString s(text);
        char* bytes = s.newMultiByte();
        std::string out(bytes);
        delete[] bytes;
        return out;
      },
      &names);
  if (!whole)
    tsReport(0, "XCSmbs2wc", "XCSmbs2wc", __FILE__, __LINE__,
             "incomplete multibyte character in the chosen file names");
  tsFileObjectFree(stringArray.data);
  stringArray = {};
  if (!names.empty()) {
    if (void* block = tsFileObjectAllocate(names.size())) {
      std::memcpy(block, names.data(), names.size());
      stringArray = {static_cast<std::uint32_t>(names.size()), block};
    }
  }
  if (!isOpen && file && fileName && *fileName) openFile();
  reason = 1;
  size = computeSize();
  flags = static_cast<std::int32_t>(ofn.Flags);
  return 1;
}

Boolean TsFileObjectRec::showDirectoryDialog() {
  const std::u16string title = wide(dialogTitle);
  BROWSEINFOW bi = {};
  bi.hwndOwner = ownerWindow(ownerShell);
  bi.lpszTitle = title.empty() ? nullptr : w(title);
  bi.ulFlags = BIF_NEWDIALOGSTYLE;
  reason = 7;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (LPITEMIDLIST item = SHBrowseForFolderW(&bi)) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) {
      tsFreeString(directory);
      directory = internal(reinterpret_cast<const char16_t*>(path));
      error = 0;
      reason = 1;
    } else {
      error = -1;
    }
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
