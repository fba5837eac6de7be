// The clipboard object on Wine's real clipboard: text put and read back,
// text without its NUL, a picture where text is asked for, 8-bit and
// 24-bit pictures decoded again from the GIF it holds, and a clipboard that
// another thread or another process holds open.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "ds_gif.h"
#include "ts_appobj.h"
#include "ts_classes.h"
#include "ts_names.h"

namespace {

TsClipboardObjectRec* makeClipboard() {
  return static_cast<TsClipboardObjectRec*>(
      tsCreateObject("clip", &tsClipboardObjectClassRec, nullptr, nullptr, 0));
}

void setText(TsObjectRec* o, const char* text) {
  TsCountedData value = {static_cast<std::uint32_t>(std::strlen(text)), const_cast<char*>(text)};
  TsArg args[] = {{TsN_fieldData, reinterpret_cast<TsArgVal>(&value)}};
  o->setValues(args, 1);
}

// Puts BLOCK (moved to the clipboard) in FORMAT, alone.
void putBlock(UINT format, const void* bytes, std::size_t length) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
  std::memcpy(GlobalLock(block), bytes, length);
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(format, block), nullptr);
  CloseClipboard();
}

std::u16string clipboardText() {
  std::u16string out;
  if (!OpenClipboard(nullptr)) return u"(not opened)";
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    out = static_cast<const char16_t*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

// A packed DIB of WIDTH x HEIGHT at DEPTH with TABLE and ROWS (bottom-up,
// padded).
std::vector<std::uint8_t> packedDib(int width, int height, int depth,
                                    const std::vector<std::uint32_t>& table,
                                    const std::vector<std::uint8_t>& rows) {
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(depth);
  h.biCompression = BI_RGB;
  h.biClrUsed = DWORD(table.size());
  std::vector<std::uint8_t> out(sizeof h + 4 * table.size() + rows.size());
  std::memcpy(out.data(), &h, sizeof h);
  std::memcpy(out.data() + sizeof h, table.data(), 4 * table.size());
  std::memcpy(out.data() + sizeof h + 4 * table.size(), rows.data(), rows.size());
  return out;
}

// The held GIF decoded: pixels and colours.
bool decodeHeld(const TsClipboardObjectRec* c, int* width, int* height,
                std::vector<std::uint8_t>* pixels, std::vector<std::uint32_t>* colours) {
  int count = 0;
  const auto* gif = static_cast<const unsigned char*>(c->data.data);
  if (!gif || !DsGifInfo(gif, long(c->data.count), &count, width, height)) return false;
  pixels->assign(std::size_t(*width) * std::size_t(*height), 0);
  colours->assign(256, 0);
  int transparent = 0;
  return DsDecodeGif(gif, long(c->data.count), 0, colours->data(), 256, pixels->data(),
                     long(pixels->size()), &transparent) == 1;
}

void readFormat(TsClipboardObjectRec* c, int format) {
  c->format = format;
  c->transferFromWinClipboard();
}

// Holds the clipboard open from a thread of this process or from the
// toolkit tests' helper program (ts_apphelper.exe beside this test, which
// opens it for a window of its own, says "held" and keeps it until its
// standard input ends), until destroyed.
class ClipboardHolder {
 public:
  bool startThread() {
    opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // (The holder opens it for a window of its own: Wine tells openers
    // apart by their window.)
    thread_ = std::thread([this] {
      HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, nullptr, nullptr);
      if (window && OpenClipboard(window)) {
        SetEvent(opened_);
        WaitForSingleObject(done_, 10000);
        CloseClipboard();
      }
      if (window) DestroyWindow(window);
    });
    return WaitForSingleObject(opened_, 10000) == WAIT_OBJECT_0;
  }
  bool startProcess() {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &sa, 0) || !CreatePipe(&inRead, &input_, &sa, 0))
      return false;
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string line = path;
    line = "\"" + line.substr(0, line.find_last_of("\\/")) + "\\ts_apphelper.exe\" clip";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = si.hStdError = outWrite;
    PROCESS_INFORMATION pi = {};
    const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &si, &pi) != 0;
    CloseHandle(inRead);
    CloseHandle(outWrite);
    if (!started) {
      CloseHandle(outRead);
      return false;
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    // "held" once the clipboard is open; an end of the pipe without it
    // means the helper could not open it.
    char said[8] = {};
    DWORD n = 0;
    const bool held = ReadFile(outRead, said, 4, &n, nullptr) && n == 4 &&
                      std::memcmp(said, "held", 4) == 0;
    CloseHandle(outRead);
    return held;
  }
  ~ClipboardHolder() {
    if (done_) SetEvent(done_);
    if (thread_.joinable()) thread_.join();
    if (input_) CloseHandle(input_);  // the helper's input ends: it lets go
    if (process_) {
      if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
    for (HANDLE h : {opened_, done_})
      if (h) CloseHandle(h);
  }

 private:
  HANDLE opened_ = nullptr, done_ = nullptr, input_ = nullptr, process_ = nullptr;
  std::thread thread_;
};

TEST(TsClipboardObjectWine, TextBothWays) {
  TsClipboardObjectRec* c = makeClipboard();
  // Two pieces, then a put: the clipboard holds them as one text.
  setText(c, "first half, ");
  setText(c, "second half");
  TsArg put[] = {{TsN_format, 3}, {TsN_action, 5}};
  c->setValues(put, 2);
  EXPECT_EQ(clipboardText(), u"first half, second half");
  EXPECT_EQ(c->error, kTsClipNone);
  EXPECT_EQ(c->size, 0u);
  EXPECT_EQ(c->fieldData.data, nullptr);
  EXPECT_EQ(c->action, 0);
  EXPECT_EQ(c->format, 0);
  // Read back.
  readFormat(c, 3);
  EXPECT_EQ(c->error, kTsClipOk);
  ASSERT_NE(c->fieldData.data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(c->fieldData.data), "first half, second half");
  EXPECT_EQ(c->size, 23u);
  // Text without its NUL ends at its block's end.
  const char16_t noNul[] = {u'a', u'b', u'c', u'd'};
  putBlock(CF_UNICODETEXT, noNul, sizeof noNul);
  readFormat(c, 3);
  EXPECT_EQ(c->error, kTsClipOk);
  ASSERT_NE(c->fieldData.data, nullptr);
  // (Wine ends a text block in a NUL of its own, over its last character.)
  const std::string held(static_cast<const char*>(c->fieldData.data));
  EXPECT_TRUE(held == "abcd" || held == "abc") << held;
  c->destroy();
}

TEST(TsClipboardObjectWine, PicturesAndAHeldClipboard) {
  TsClipboardObjectRec* c = makeClipboard();
  setText(c, "kept");
  // Only a picture there: asking for text gives -2 and keeps the text.
  const std::vector<std::uint32_t> table = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  // 8 bits, 3 x 2, values 3 and 1 above 2 and 1 (bottom row first).
  std::vector<std::uint8_t> rows = {2, 1, 2, 0, 3, 3, 1, 0};
  std::vector<std::uint8_t> dib = packedDib(3, 2, 8, table, rows);
  putBlock(CF_DIB, dib.data(), dib.size());
  readFormat(c, 3);
  EXPECT_EQ(c->error, kTsClipNoFormat);
  EXPECT_STREQ(static_cast<const char*>(c->fieldData.data), "kept");
  // The picture: indexes in first-use order from the top row, whatever
  // depth the system's bitmap has (Wine's is the display's, so the read
  // may go through the quantiser).
  readFormat(c, 1);
  ASSERT_EQ(c->error, kTsClipOk);
  EXPECT_EQ(c->size, c->data.count);
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint32_t> colours;
  ASSERT_TRUE(decodeHeld(c, &width, &height, &pixels, &colours));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // Top row: 3, 3, 1 (white, white, green); bottom: 2, 1, 2.
  auto rgb = [&](int x, int y) { return colours[pixels[std::size_t(y * 3 + x)]] & 0xFFFFFF; };
  EXPECT_EQ(rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(1, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(2, 0), 0x00FF00u);
  EXPECT_EQ(rgb(0, 1), 0x0000FFu);
  EXPECT_EQ(rgb(1, 1), 0x00FF00u);
  EXPECT_EQ(pixels[0], pixels[1]);
  EXPECT_NE(pixels[0], pixels[2]);
  // A 24-bit picture goes through the quantiser.
  std::vector<std::uint8_t> rows24 = {0,   0, 255, 0,   255, 0,   0, 0,   // bottom: red, green
                                      255, 0, 0,   255, 255, 255, 0, 0};  // top: blue, white
  dib = packedDib(2, 2, 24, {}, rows24);
  putBlock(CF_DIB, dib.data(), dib.size());
  readFormat(c, 1);
  ASSERT_EQ(c->error, kTsClipOk);
  ASSERT_TRUE(decodeHeld(c, &width, &height, &pixels, &colours));
  EXPECT_EQ(colours[pixels[0]] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(colours[pixels[1]] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(colours[pixels[2]] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(colours[pixels[3]] & 0xFFFFFF, 0x00FF00u);
  // Discard: the picture goes.
  TsArg discard[] = {{TsN_clipDataType, 2}};
  c->setValues(discard, 1);
  EXPECT_EQ(c->data.data, nullptr);
  EXPECT_EQ(c->error, kTsClipNone);

  // Another thread, then another process holds the clipboard open: -4,
  // and the text stays held.
  for (bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess);
    ClipboardHolder holder;
    ASSERT_TRUE(otherProcess ? holder.startProcess() : holder.startThread());
    readFormat(c, 3);
    EXPECT_EQ(c->error, kTsClipNotOpened);
    TsArg put[] = {{TsN_format, 3}, {TsN_action, 5}};
    c->setValues(put, 2);
    EXPECT_EQ(c->error, kTsClipNotOpened);
    EXPECT_STREQ(static_cast<const char*>(c->fieldData.data), "kept");
  }
  c->destroy();
}

}  // namespace
