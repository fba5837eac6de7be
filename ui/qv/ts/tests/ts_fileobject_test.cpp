// The file object on Wine's file system: a bare name created in the
// temporary directory, chunked reads and text-mode line ends, writes and
// the size after a flush, delete-on-close, attributes at destroy,
// directories, and failures as negated system error codes.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "ts_appobj.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_toolkit.h"

namespace {

std::string tmpDir() { return get_qor_tmp_dir(); }
std::string tmpPath(const std::string& name) { return tmpDir() + "\\" + name; }

void writeFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

std::string readFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  std::string out(1 << 16, '\0');
  DWORD n = 0;
  ReadFile(h, out.data(), DWORD(out.size()), &n, nullptr);
  CloseHandle(h);
  out.resize(n);
  return out;
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeFile(const std::string& path) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

TsFileObjectRec* makeFile(const char* name, Cardinal mode, Cardinal readSize = 0,
                          Boolean append = 0) {
  TsArg args[] = {{TsN_fileName, reinterpret_cast<TsArgVal>(name)},
                  {TsN_createMode, TsArgVal(mode)},
                  {TsN_readSize, TsArgVal(readSize)},
                  {TsN_appendMode, TsArgVal(append)}};
  return static_cast<TsFileObjectRec*>(
      tsCreateObject("file", &tsFileObjectClassRec, nullptr, args, 4));
}

std::int32_t errorOf(TsObjectRec* o) {
  std::int32_t e = 0;
  TsArg args[] = {{TsN_error, reinterpret_cast<TsArgVal>(&e)}};
  o->getValues(args, 1);
  return e;
}

Cardinal sizeOf(TsObjectRec* o) {
  Cardinal n = 0;
  TsArg args[] = {{TsN_size, reinterpret_cast<TsArgVal>(&n)}};
  o->getValues(args, 1);
  return n;
}

std::string getData(TsObjectRec* o) {
  TsCountedData d = {};
  TsArg args[] = {{TsN_data, reinterpret_cast<TsArgVal>(&d)}};
  o->getValues(args, 1);
  return d.data ? std::string(static_cast<const char*>(d.data), d.count) : std::string();
}

void putData(TsObjectRec* o, const std::string& bytes) {
  TsCountedData d = {static_cast<std::uint32_t>(bytes.size()), const_cast<char*>(bytes.data())};
  TsArg args[] = {{TsN_data, reinterpret_cast<TsArgVal>(&d)}};
  o->setValues(args, 1);
}

void setText(TsObjectRec* o, const char* resource, const char* text) {
  TsArg args[] = {{resource, reinterpret_cast<TsArgVal>(text)}};
  o->setValues(args, 1);
}

std::string fileNameOf(TsObjectRec* o) {
  char* name = nullptr;
  TsArg args[] = {{TsN_fileName, reinterpret_cast<TsArgVal>(&name)}};
  o->getValues(args, 1);
  return name ? name : "";
}

}  // namespace

// A bare name with create and write lives in the temporary directory and
// reads back as its full path; five bytes set through "data" are written,
// "data" is left empty, and the size after the flush counts them, for the
// plain handle and both buffered modes.
TEST(TsFileObjectWine, BareNameCreatedWrittenAndSized) {
  struct Case {
    Cardinal mode;
    const char* bytes;
    const char* onDisk;
  };
  const Case cases[] = {
      {0x1001, "ab\ncd", "ab\ncd"},
      {0x9001, "ab\ncd", "ab\ncd"},
      {0x5001, "ab\ncd", "ab\r\ncd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string path = tmpPath("qor_fobj_bare.txt");
    removeFile(path);
    TsFileObjectRec* f = makeFile("qor_fobj_bare.txt", c.mode);
    EXPECT_EQ(errorOf(f), 0);
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(fileNameOf(f), path);
    putData(f, c.bytes);
    EXPECT_EQ(f->data.count, 0u);
    EXPECT_EQ(f->data.data, nullptr);
    EXPECT_EQ(sizeOf(f), std::strlen(c.onDisk));
    EXPECT_EQ(errorOf(f), 0);
    f->destroy();
    EXPECT_EQ(readFile(path), c.onDisk);
    removeFile(path);
  }
}

// "data" gets read "readSize" bytes at a time: 100, then (the buffer
// replaced for a "readSize" of 20) 20, the 10 left, then nothing; in text mode a "\r\n" that straddles the stream's buffer still
// reads as one "\n"; a lone "\r" stays.
TEST(TsFileObjectWine, ChunkedReads) {
  const std::string path = tmpPath("qor_fobj_read.txt");
  writeFile(path, std::string(130, 'x'));
  for (Cardinal mode : {0x0u, 0x8000u, 0x4000u}) {
    SCOPED_TRACE(mode);
    TsFileObjectRec* f = makeFile(path.c_str(), mode, 100);
    EXPECT_EQ(getData(f), std::string(100, 'x'));
    TsArg smaller[] = {{TsN_readSize, TsArgVal(20)}};
    f->setValues(smaller, 1);
    EXPECT_EQ(getData(f), std::string(20, 'x'));
    EXPECT_EQ(getData(f), std::string(10, 'x'));
    EXPECT_EQ(getData(f), "");
    EXPECT_EQ(errorOf(f), 0);
    f->destroy();
  }
  std::string text(kTsFileReadAheadBytes - 1, 'a');
  text += "\r\nb\rc\r\n";
  writeFile(path, text);
  TsFileObjectRec* f = makeFile(path.c_str(), 0x4000, 2 * kTsFileReadAheadBytes);
  std::string expect(kTsFileReadAheadBytes - 1, 'a');
  expect += "\nb\rc\n";
  EXPECT_EQ(getData(f), expect);
  f->destroy();
  removeFile(path);
}

// Reads of every size through the buffered modes give the file's bytes
// (binary) or its text with each "\r\n" read as "\n" and lone "\r"s kept
// (text), whether they come from the read-ahead block, straight from the
// file or both, with line ends on and across the blocks' edges.
TEST(TsFileObjectWine, BufferedReadsOfEverySize) {
  const std::string path = tmpPath("qor_fobj_sizes.txt");
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < 3 * kTsFileReadAheadBytes + 500; ++i) {
    bytes += std::string(i % 97, char('a' + i % 26));
    bytes += i % 5 == 3 ? "\r" : "\r\n";
  }
  // A "\r\n" cut by the first block's end, and a lone "\r" at the file's end.
  bytes.replace(kTsFileReadAheadBytes - 1, 2, "\r\n");
  bytes += '\r';
  writeFile(path, bytes);
  auto asText = [](const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i)
      if (!(in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')) out += in[i];
    return out;
  };
  const Cardinal sizes[] = {100, Cardinal(kTsFileReadAheadBytes), 70000, 1,
                            Cardinal(2 * kTsFileReadAheadBytes), 4096};
  for (Cardinal mode : {0x8000u, 0x4000u}) {
    SCOPED_TRACE(mode);
    TsFileObjectRec* f = makeFile(path.c_str(), mode, sizes[0]);
    std::string read;
    for (std::size_t k = 0; k < 200; ++k) {
      TsArg size[] = {{TsN_readSize, TsArgVal(sizes[k % std::size(sizes)])}};
      f->setValues(size, 1);
      const std::string piece = getData(f);
      if (piece.empty()) break;
      EXPECT_LE(piece.size(), sizes[k % std::size(sizes)]);
      read += piece;
    }
    EXPECT_EQ(errorOf(f), 0);
    const std::string expect = mode == 0x8000u ? bytes : asText(bytes);
    EXPECT_EQ(read.size(), expect.size());
    EXPECT_TRUE(read == expect);
    f->destroy();
  }
  removeFile(path);
}

// With "appendMode" the object starts at the end: "size" is the length
// and a write goes after the contents; without it a write overwrites from
// the start.
TEST(TsFileObjectWine, AppendModePositionsAtTheEnd) {
  const std::string path = tmpPath("qor_fobj_append.txt");
  for (Boolean append : {Boolean(1), Boolean(0)}) {
    SCOPED_TRACE(int(append));
    writeFile(path, "0123456789");
    TsFileObjectRec* f = makeFile(path.c_str(), 0x3002, 0, append);
    EXPECT_EQ(f->size, append ? 10u : 0u);
    putData(f, "AB");
    f->destroy();
    EXPECT_EQ(readFile(path), append ? "0123456789AB" : "AB23456789");
  }
  removeFile(path);
}

// A write after a read goes where the read stopped, though the buffered
// stream has read ahead; in text mode a written "\n" is "\r\n" on disk.
TEST(TsFileObjectWine, WriteAfterReadContinuesAtThePosition) {
  const std::string path = tmpPath("qor_fobj_rw.txt");
  struct Case {
    Cardinal mode;
    const char* written;
    const char* onDisk;
  };
  const Case cases[] = {
      {0x0002, "AB", "012AB56789"},
      {0x8002, "AB", "012AB56789"},
      {0x4002, "A\n", "012A\r\n6789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    writeFile(path, "0123456789");
    TsFileObjectRec* f = makeFile(path.c_str(), c.mode, 3);
    EXPECT_EQ(getData(f), "012");
    putData(f, c.written);
    EXPECT_EQ(sizeOf(f), std::strlen(c.onDisk) > 10 ? std::strlen(c.onDisk) : 10u);
    f->destroy();
    EXPECT_EQ(readFile(path), c.onDisk);
  }
  removeFile(path);
}

// Delete-on-close deletes the file that was opened, not a name set later
// that never opened.
TEST(TsFileObjectWine, DeleteOnCloseDeletesTheOpenedFile) {
  const std::string opened = tmpPath("qor_fobj_del_opened.txt");
  const std::string other = tmpPath("qor_fobj_del_other.txt");
  writeFile(opened, "a");
  writeFile(other, "keep");
  TsFileObjectRec* f = makeFile(opened.c_str(), 0x100);
  EXPECT_EQ(errorOf(f), 0);
  // A name in a missing folder fails to open; the next name is then never
  // opened, since "error" stays set.
  setText(f, TsN_fileName, (tmpDir() + "\\qor_no_such_dir\\x.txt").c_str());
  EXPECT_EQ(errorOf(f), -3);
  setText(f, TsN_fileName, other.c_str());
  f->destroy();
  EXPECT_FALSE(exists(opened));
  EXPECT_EQ(readFile(other), "keep");
  removeFile(other);
}

// The read-only and hidden bits of "createMode" become the file's
// attributes at destroy, replacing the ones it had.
TEST(TsFileObjectWine, AttributesAtDestroy) {
  struct Case {
    Cardinal mode;
    DWORD before;
    DWORD after;
  };
  const Case cases[] = {
      {0x11001, 0, FILE_ATTRIBUTE_READONLY},
      {0x21001, 0, FILE_ATTRIBUTE_HIDDEN},
      {0x31001, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
      {0x13001, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_READONLY},
      {0x1001, 0, 0},
  };
  const std::string path = tmpPath("qor_fobj_attr.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    removeFile(path);
    writeFile(path, "x");
    if (c.before) SetFileAttributesA(path.c_str(), c.before);
    TsFileObjectRec* f = makeFile(path.c_str(), c.mode);
    EXPECT_EQ(errorOf(f), 0);
    f->destroy();
    const DWORD got = GetFileAttributesA(path.c_str());
    ASSERT_NE(got, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(got & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), c.after);
    removeFile(path);
  }
}

// The directory modes create and remove the directory "fileName" names and
// open no file; their failures are negated system codes.
TEST(TsFileObjectWine, Directories) {
  const std::string dir = tmpPath("qor_fobj_dir");
  RemoveDirectoryA(dir.c_str());
  struct Case {
    Cardinal mode;
    std::int32_t error;
    bool existsAfter;
  };
  const Case cases[] = {
      {0x200, 0, true},
      {0x200, -static_cast<std::int32_t>(ERROR_ALREADY_EXISTS), true},
      {0x400, 0, false},
      {0x400, -static_cast<std::int32_t>(ERROR_FILE_NOT_FOUND), false},
      {0x600, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TsFileObjectRec* f = makeFile(dir.c_str(), c.mode, 10);
    EXPECT_EQ(errorOf(f), c.error);
    EXPECT_EQ(f->file, nullptr);
    EXPECT_EQ(sizeOf(f), 0u);
    EXPECT_EQ(getData(f), "");
    f->destroy();
    EXPECT_EQ(exists(dir), c.existsAfter);
  }
  // A bare name is a directory in the temporary directory.
  TsFileObjectRec* f = makeFile("qor_fobj_dir", 0x200);
  EXPECT_EQ(errorOf(f), 0);
  f->destroy();
  EXPECT_TRUE(exists(dir));
  RemoveDirectoryA(dir.c_str());
}

// Failures are the negated system error codes; while "error" is set reads
// answer nothing, writes are skipped and "size" is 0. A "readSize" that
// cannot be allocated sets "error" instead of reading.
TEST(TsFileObjectWine, NegatedErrorCodes) {
  const std::string missing = tmpPath("qor_fobj_missing.txt");
  removeFile(missing);
  struct Case {
    std::string name;
    Cardinal mode;
    std::int32_t error;
  };
  const Case cases[] = {
      {missing, 0x0, -static_cast<std::int32_t>(ERROR_FILE_NOT_FOUND)},
      {tmpDir() + "\\qor_no_such_dir\\x.txt", 0x1001,
       -static_cast<std::int32_t>(ERROR_PATH_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsFileObjectRec* f = makeFile(c.name.c_str(), c.mode, 16);
    EXPECT_EQ(errorOf(f), c.error);
    EXPECT_EQ(getData(f), "");
    putData(f, "lost");
    EXPECT_EQ(sizeOf(f), 0u);
    EXPECT_EQ(errorOf(f), c.error);
    f->destroy();
  }
  EXPECT_FALSE(exists(missing));

  // An exclusive open keeps a second object out.
  const std::string shared = tmpPath("qor_fobj_shared.txt");
  writeFile(shared, "abc");
  TsFileObjectRec* first = makeFile(shared.c_str(), 0x10);
  EXPECT_EQ(errorOf(first), 0);
  TsFileObjectRec* second = makeFile(shared.c_str(), 0x0);
  EXPECT_EQ(errorOf(second), -static_cast<std::int32_t>(ERROR_SHARING_VIOLATION));
  second->destroy();
  first->destroy();

  // A read size of 2^31 bytes is refused, and nothing is read.
  TsFileObjectRec* big = makeFile(shared.c_str(), 0x0, 0x80000000u);
  EXPECT_EQ(getData(big), "");
  EXPECT_EQ(errorOf(big), -static_cast<std::int32_t>(ERROR_NOT_ENOUGH_MEMORY));
  big->destroy();
  removeFile(shared);
}

// ---- The file dialogs, driven from a second thread ----

namespace {

// Finds the dialog titled TITLE (bounded), hands it to ACT, and answers
// whether it was found.
struct DialogDriver {
  std::wstring title;
  std::wstring typed;      // put in the name field before OK; empty: cancel
  int presetLength = -1;   // the name field's length as the dialog opened
  bool found = false;

  static HWND nameField(HWND dialog) {
    for (int id : {0x47C, 0x480}) {  // the name combo box, the name edit
      if (HWND field = GetDlgItem(dialog, id)) {
        if (HWND edit = FindWindowExW(field, nullptr, L"Edit", nullptr)) return edit;
        return field;
      }
    }
    return nullptr;
  }

  static DWORD WINAPI run(void* self) {
    auto* d = static_cast<DialogDriver*>(self);
    for (int i = 0; i < 500 && !d->found; ++i) {
      HWND dialog = FindWindowW(L"#32770", d->title.c_str());
      HWND field = dialog ? nameField(dialog) : nullptr;
      if (!field) {
        Sleep(20);
        continue;
      }
      d->found = true;
      d->presetLength = int(SendMessageW(field, WM_GETTEXTLENGTH, 0, 0));
      if (d->typed.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      } else {
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(d->typed.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      }
    }
    return 0;
  }
};

Boolean showWith(TsFileObjectRec* f, DialogDriver* driver) {
  if (!TsToolkitExists()) TsToolkitStart();
  HANDLE thread = CreateThread(nullptr, 0, DialogDriver::run, driver, 0, nullptr);
  const Boolean answer = tsToolkit->showFileDialog(f);
  WaitForSingleObject(thread, 15000);
  CloseHandle(thread);
  return answer;
}

TsFileObjectRec* makeDialogObject(int type, std::int32_t flags, const char* title,
                                  const char* directory, const char* name) {
  TsArg args[] = {{TsN_dialogType, TsArgVal(type)},
                  {TsN_flags, TsArgVal(flags)},
                  {TsN_dialogTitle, reinterpret_cast<TsArgVal>(title)},
                  {TsN_directory, reinterpret_cast<TsArgVal>(directory)},
                  {TsN_fileName, reinterpret_cast<TsArgVal>(name)}};
  return static_cast<TsFileObjectRec*>(
      tsCreateObject("file", &tsFileObjectClassRec, nullptr, args, name ? 5 : 4));
}

}  // namespace

// An open dialog with multiple selection and the hook and template bits
// (which the client never fills, so they are masked) shows, and three files
// typed in its name field come back as the folder, the count, the first
// path (opened) and the three names each followed by a NUL; "fileIndex" 2
// reopens the second file, 0 and 4 change nothing; "flags" reads back
// masked.
TEST(TsFileObjectDialog, OpenDialogWithThreeFiles) {
  const std::string dir = tmpPath("qor_fobj_pick");
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* name : {"a.txt", "bb.txt", "ccc.txt"}) writeFile(dir + "\\" + name, name);
  TsFileObjectRec* f =
      makeDialogObject(1, 0x80204 | 0xE0, "qor open test", dir.c_str(), nullptr);
  DialogDriver driver;
  driver.title = L"qor open test";
  driver.typed = L"\"a.txt\" \"bb.txt\" \"ccc.txt\"";
  ASSERT_TRUE(showWith(f, &driver));
  EXPECT_TRUE(driver.found);
  EXPECT_EQ(f->reason, 1);
  EXPECT_EQ(f->fileCount, 3);
  EXPECT_EQ(f->fileIndex, 1);
  EXPECT_EQ(std::string(f->directory), dir);
  EXPECT_EQ(fileNameOf(f), dir + "\\a.txt");
  EXPECT_EQ(std::string(static_cast<const char*>(f->stringArray.data), f->stringArray.count),
            std::string("a.txt\0bb.txt\0ccc.txt\0", 21));
  EXPECT_EQ(f->size, 5u);
  TsArg index[] = {{TsN_fileIndex, TsArgVal(2)}};
  f->setValues(index, 1);
  f->readSize = 64;
  EXPECT_EQ(getData(f), "bb.txt");
  for (int bad : {0, 4}) {
    TsArg other[] = {{TsN_fileIndex, TsArgVal(bad)}};
    f->setValues(other, 1);
    EXPECT_EQ(fileNameOf(f), dir + "\\bb.txt");
  }
  std::int32_t flags = 0;
  TsArg get[] = {{TsN_flags, reinterpret_cast<TsArgVal>(&flags)}};
  f->getValues(get, 1);
  EXPECT_EQ(flags & ~0x80000, 0x204);
  f->destroy();
  for (const char* name : {"a.txt", "bb.txt", "ccc.txt"}) removeFile(dir + "\\" + name);
  RemoveDirectoryA(dir.c_str());
}

// A save dialog shows its preset name cut to 2,047 characters; cancelled,
// it answers false with "reason" 7 and keeps the name.
TEST(TsFileObjectDialog, SaveDialogPresetAndCancel) {
  const std::string name(3000, 'n');
  TsFileObjectRec* f = makeDialogObject(0, 0x80000, "qor save test", tmpDir().c_str(), nullptr);
  setText(f, TsN_fileName, name.c_str());
  DialogDriver driver;
  driver.title = L"qor save test";
  EXPECT_FALSE(showWith(f, &driver));
  EXPECT_TRUE(driver.found);
  EXPECT_EQ(driver.presetLength, int(kTsDialogNameChars - 1));
  EXPECT_EQ(f->reason, 7);
  EXPECT_EQ(f->fileCount, 0);
  f->destroy();
}

// ---- The folder chooser ----

namespace {

// Finds this process's folder chooser that shows TITLE (bounded), selects
// FOLDER in it (empty: cancels) and confirms.
struct FolderDriver {
  std::wstring title, folder;
  bool found = false;

  static BOOL CALLBACK hasTitle(HWND child, LPARAM self) {
    auto* d = reinterpret_cast<FolderDriver*>(self);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    if (d->title == text) {
      d->found = true;
      return FALSE;
    }
    return TRUE;
  }
  static BOOL CALLBACK top(HWND window, LPARAM self) {
    auto* d = reinterpret_cast<FolderDriver*>(self);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (pid != GetCurrentProcessId() || std::wstring(cls) != L"#32770") return TRUE;
    EnumChildWindows(window, hasTitle, self);
    if (!d->found) return TRUE;
    if (d->folder.empty()) {
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    } else {
      SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(d->folder.c_str()));
      PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return FALSE;
  }
  static DWORD WINAPI run(void* self) {
    auto* d = static_cast<FolderDriver*>(self);
    for (int i = 0; i < 500 && !d->found; ++i) {
      EnumWindows(top, reinterpret_cast<LPARAM>(d));
      if (!d->found) Sleep(20);
    }
    return 0;
  }
};

}  // namespace

// The folder chooser (dialog type 2) shows the title; the folder chosen in
// it becomes "directory" with "reason" 1; cancelled, "reason" is 7 and
// "directory" stays.
std::string desktopPath() {
  wchar_t desktop[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
  char narrow[MAX_PATH * 2];
  WideCharToMultiByte(CP_ACP, 0, desktop, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

TEST(TsFileObjectDialog, FolderChooser) {
  // A folder on the desktop, the chooser's root, so its tree holds it.
  const std::string dir = desktopPath() + "\\qor_fobj_folder";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (bool choose : {true, false}) {
    SCOPED_TRACE(choose);
    TsFileObjectRec* f = makeDialogObject(2, 0, "qor folder test", tmpDir().c_str(), nullptr);
    FolderDriver driver;
    driver.title = L"qor folder test";
    if (choose) driver.folder.assign(dir.begin(), dir.end());
    if (!TsToolkitExists()) TsToolkitStart();
    HANDLE thread = CreateThread(nullptr, 0, FolderDriver::run, &driver, 0, nullptr);
    tsToolkit->showFileDialog(f);
    WaitForSingleObject(thread, 15000);
    CloseHandle(thread);
    EXPECT_TRUE(driver.found);
    EXPECT_EQ(f->reason, choose ? 1 : 7);
    EXPECT_EQ(lstrcmpiA(f->directory, (choose ? dir : tmpDir()).c_str()), 0) << f->directory;
    f->destroy();
  }
  RemoveDirectoryA(dir.c_str());
}

// A name under the desktop reference with a folder and a file, written
// with create and write, lands in that folder of the user's desktop.
TEST(TsFileObjectWine, DesktopFolderFile) {
  wchar_t desktop[MAX_PATH];
  ASSERT_TRUE(SUCCEEDED(
      SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop)));
  char narrow[MAX_PATH * 2];
  WideCharToMultiByte(CP_ACP, 0, desktop, -1, narrow, sizeof narrow, nullptr, nullptr);
  const std::string folder = std::string(narrow) + "\\qor_fobj_desk";
  CreateDirectoryA(folder.c_str(), nullptr);
  TsFileObjectRec* f = makeFile("${DESKTOP}/qor_fobj_desk/file.txt", 0x1001);
  putData(f, "hello");
  EXPECT_EQ(errorOf(f), 0);
  const std::string name = fileNameOf(f);
  EXPECT_EQ(lstrcmpiA(name.substr(0, std::strlen(narrow)).c_str(), narrow), 0) << name;
  f->destroy();
  EXPECT_EQ(readFile(folder + "\\file.txt"), "hello");
  removeFile(folder + "\\file.txt");
  RemoveDirectoryA(folder.c_str());
}
