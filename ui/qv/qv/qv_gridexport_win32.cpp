// The grid window's export of selected rows: shortcut files on the desktop
// (command 0xAFF8) and in the temporary directory for a drag, the record
// link's memory, and the dropped-file list.
#include <shlobj.h>

#include <cstring>

#include "al_envpath.h"
#include "qv_grid_win32.h"
#include "qv_links.h"
#include "xcscstring.h"

namespace {

std::u16string u16(const std::wstring& w) { return {w.begin(), w.end()}; }
std::wstring wstr(const std::u16string& u) { return {u.begin(), u.end()}; }

// The session name the last grid with a shell used.
std::u16string& lastSession() {
  static std::u16string name;
  return name;
}

QvShortcutConnection connection() {
  auto& h = qvGridExportHooks();
  if (h.connection) return h.connection();
  QvShortcutConnection c;
  c.host = qvLinkHostName();
  return c;
}

std::wstring desktopDirectory() {
  auto& h = qvGridExportHooks();
  if (h.desktopDirectory) return h.desktopDirectory();
  wchar_t path[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path)))
    return L"";
  return path;
}

std::wstring tempDirectory() {
  auto& h = qvGridExportHooks();
  if (h.tempDirectory) return h.tempDirectory();
  const char* dir = get_qor_tmp_dir();
  if (!dir || !*dir) return L"";
  int n = MultiByteToWideChar(CP_ACP, 0, dir, -1, nullptr, 0);
  if (n <= 1) return L"";
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, dir, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string toXcs(const std::u16string& text) {
  XcsCString s(text);
  std::string out(text.size() * 4 + 1, '\0');
  s.GetXcsString(out.data(), out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// DIRECTORY, a backslash and NAME; empty when the whole path would pass the
// system's path limit (nothing is then written).
std::wstring joinPath(const std::wstring& directory, const std::u16string& name) {
  if (directory.empty()) return L"";
  std::wstring path = directory;
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += wstr(name);
  return path.size() < MAX_PATH ? path : L"";
}

bool writeAll(HANDLE file, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size), done = 0;
    if (!WriteFile(file, p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    size -= done;
  }
  return true;
}

}  // namespace

QvGridExportHooks& qvGridExportHooks() {
  static QvGridExportHooks hooks;
  return hooks;
}

std::u16string QvCGrid::BuildShortcutFileName() {
  QvGridExportInfo info;
  std::u16string session;
  if (events() && events()->exportInfo(&info) && info.hasShell) session = info.session;
  else session = lastSession();
  GUID guid{};
  wchar_t text[64] = L"";
  if (FAILED(CoCreateGuid(&guid)) || !StringFromGUID2(guid, text, 64)) text[0] = L'\0';
  return qvShortcutFileName(session, u16(text));
}

std::u16string QvCGrid::BuildShortcutText(const std::vector<GkRange>& selection) {
  QvGridExportInfo info;
  if (!events() || !events()->exportInfo(&info)) return {};
  QvGridExportSource src;
  src.grid = this;
  src.dragNames = &info.dragNames;
  src.queryFilter = info.queryFilter;
  src.linkFilter = info.linkFilter;
  QvShortcutConnection c = connection();
  if (info.hasShell) {
    lastSession() = info.session;
    c.session = info.session;
    c.company = info.company;
  } else {
    c.session = lastSession();
    c.company = 0;
  }
  return qvShortcutText(src, selection, c);
}

HGLOBAL QvCGrid::BuildRecordLink(const std::vector<GkRange>& selection) {
  QvGridExportInfo info;
  if (!events() || !events()->exportInfo(&info)) return nullptr;
  QvGridExportSource src;
  src.grid = this;
  src.dragNames = &info.dragNames;
  src.linkFilter = info.linkFilter;
  src.host = connection().host;
  src.company = info.hasShell ? info.company : 0;
  std::optional<std::u16string> link = qvRecordLink(src, selection);
  if (!link) return nullptr;
  // Sized from the converted text (a character may take more than two
  // bytes in the internal form), zero-filled so that it ends with NULs.
  std::string bytes = toXcs(*link);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + 2);
  if (!block) return nullptr;
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
  }
  GlobalFree(block);
  return nullptr;
}

bool QvCGrid::WriteShortcutFile() {
  const std::vector<GkRange>& sel = selection();
  if (sel.empty()) return false;
  auto& h = qvGridExportHooks();
  if (h.shortcutsEnabled && !h.shortcutsEnabled()) return false;
  std::wstring path = joinPath(desktopDirectory(), BuildShortcutFileName());
  if (path.empty()) return false;
  std::u16string text = BuildShortcutText(sel);
  if (text.empty()) return false;
  std::string bytes = toXcs(text);
  // A new file only: a file of that name is never replaced.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = writeAll(file, bytes.data(), bytes.size());
  CloseHandle(file);
  return ok;
}

std::wstring QvCGrid::WriteTempShortcutFile(const std::u16string& name) {
  std::wstring path = joinPath(tempDirectory(), name);
  if (path.empty()) return L"";
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"";
  bool ok = writeAll(file, queryText.data(), queryText.size() * sizeof(char16_t));
  CloseHandle(file);
  if (!ok) {
    DeleteFileW(path.c_str());
    return L"";
  }
  return path;
}

bool QvCGrid::PrepareDrag(const std::vector<GkRange>& selection) {
  shortcutName = BuildShortcutFileName();
  queryText = BuildShortcutText(selection);
  if (queryText.empty()) return false;
  if (!tempShortcutPath.empty()) DeleteFileW(tempShortcutPath.c_str());
  tempShortcutPath.clear();
  return true;
}

bool QvCGrid::RenderDropFiles(HGLOBAL* handle) {
  if (!handle) return false;
  HGLOBAL given = *handle;
  // The caller's block must hold the header, the path and its two NULs;
  // the path is known only once the file is written, so a block smaller
  // than the smallest list is refused first.
  if (given && GlobalSize(given) < 281) return false;
  if (tempShortcutPath.empty()) {
    tempShortcutPath = WriteTempShortcutFile(shortcutName);
    if (tempShortcutPath.empty()) return false;
  }
  std::u16string path = u16(tempShortcutPath);
  std::size_t need = qvDropFilesSize(path.size());
  HGLOBAL block = given;
  if (given) {
    if (GlobalSize(given) < need) return false;
  } else {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, need > 544 ? need : 544);
    if (!block) return false;
  }
  void* p = GlobalLock(block);
  bool ok = p && qvWriteDropFiles(p, GlobalSize(block), path);
  if (p) GlobalUnlock(block);
  if (!ok) {
    if (!given) GlobalFree(block);
    return false;
  }
  *handle = block;
  return true;
}
