// The test tool of the grid bridge: a separate process that finds the
// client's bridge window by its title, writes requests into the shared
// block, sends the registered message and writes each answer as a line to
// an output file.
//
//   qv_bridge_tool PID GRID OTHER DUMPFILE OUTFILE
//
// GRID is the grid window's handle and OTHER a window that is no grid
// (decimal). Without the bridge the output is the single line "no bridge".
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// View of the shared block, set once in main. putInt, getInt, putText and text use it unchecked,
// so main must map it before the first request.
char* block = nullptr;
UINT message = 0;
HWND bridge = nullptr;
FILE* out = nullptr;

// Slot i is the 32-bit integer at byte 4 * i: slot 1 covers bytes 4 to 7.
void putInt(int i, std::int32_t v) { std::memcpy(block + 4 * i, &v, 4); }
std::int32_t getInt(int i) {
  std::int32_t v;
  std::memcpy(&v, block + 4 * i, 4);
  return v;
}
// Fills bytes 0 to 7 only, so a text placed at byte 8 survives it.
void putCell(int row, int column) {
  putInt(0, row);
  putInt(1, column);
}
// Clears the block from byte AT to its end, then copies at most 4095 - AT characters, so byte 4095
// stays NUL. AT must be below 4096, or the unsigned sizes wrap.
void putText(const char* text, std::size_t at = 0) {
  std::memset(block + at, 0, 4096 - at);
  std::strncpy(block + at, text, 4095 - at);
}
// The code travels as wParam and the target window as lParam. -999 stands for a failed send or no
// answer within ten seconds.
long send(int code, HWND target) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(bridge, message, code, reinterpret_cast<LPARAM>(target), SMTO_BLOCK,
                           10000, &result))
    return -999;
  // long has 32 bits on Windows: the low half is kept, so a 32-bit -1 prints as -1.
  return static_cast<long>(result);
}
std::string text() {
  std::size_t n = strnlen(block, 4096);
  return std::string(block, n);
}

}  // namespace

// Exits with 2 on a wrong argument count and 3 when the output file does not open. A missing
// bridge still exits with 0, so the caller must read the output.
int main(int argc, char** argv) {
  if (argc != 6) return 2;
  unsigned long pid = std::strtoul(argv[1], nullptr, 10);
  HWND grid = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
  HWND other = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[3], nullptr, 10)));
  out = std::fopen(argv[5], "w");
  if (!out) return 3;
  char title[64];
  std::snprintf(title, sizeof title, "tahalich_st_%lu", pid);
  bridge = FindWindowA("YesodGridiLAtzanHalonot", title);
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"ST2WR_IO_PARAM");
  if (!bridge || !mapping) {
    std::fprintf(out, "no bridge\n");
    std::fclose(out);
    return 0;
  }
  block = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096));
  // Registering the same string gives every process of the session the same message number.
  message = RegisterWindowMessageW(L"WR_ST_SVC_MSG_STR");

  {
    // The answer is stored before fprintf reads the block: as arguments of one call, send and
    // getInt could run in either order.
    long r = send(4, grid);
    std::fprintf(out, "4 %ld %d %d\n", r, getInt(0), getInt(1));
  }
  {
    long r = send(19, grid);
    std::fprintf(out, "19 %ld\n", r);
  }
  {
    long r = send(19, grid);
    std::fprintf(out, "19 %ld\n", r);
  }
  {
    long r = send(18, grid);
    std::fprintf(out, "18 %ld %ld\n", r, send(18, other));
  }
  putCell(1, 2);
  {
    long r = send(6, grid);
    std::fprintf(out, "6 %ld %s\n", r, text().c_str());
  }
  // A text answer starts at byte 0 and covers the cell, so the cell is put again before the next
  // request.
  putCell(2, 1);
  putText("typed value", 8);
  {
    long r = send(5, grid);
    std::fprintf(out, "5 %ld\n", r);
  }
  // The cell just written is read back, which shows what request 5 left there.
  putCell(2, 1);
  {
    long r = send(6, grid);
    std::fprintf(out, "6 %ld %s\n", r, text().c_str());
  }
  putCell(3, 2);
  {
    long r = send(2, grid);
    std::fprintf(out, "2 %ld\n", r);
  }
  {
    // No cell is put here: the integers may still be the 3 and 2 put before request 2.
    long r = send(3, grid);
    std::fprintf(out, "3 %ld %d %d\n", r, getInt(0), getInt(1));
  }
  putCell(1, 1);
  {
    long r = send(7, grid);
    std::fprintf(out, "7 %ld %d %d\n", r, getInt(0), getInt(1));
  }
  putCell(30, 25);
  {
    long r = send(9, grid);
    std::fprintf(out, "9 %ld %d %d\n", r, getInt(0), getInt(1));
  }
  putCell(1, 1);
  {
    long r = send(10, grid);
    std::fprintf(out, "10 %ld %s\n", r, text().c_str());
  }
  putText("2");
  {
    long r = send(11, grid);
    std::fprintf(out, "11 %ld\n", r);
  }
  {
    long r = send(12, grid);
    std::fprintf(out, "12 %ld %s\n", r, text().c_str());
  }
  putCell(1, 1);
  long r13 = send(13, grid);
  std::fprintf(out, "13 %ld %d %d %d %d\n", r13, getInt(0), getInt(1), getInt(2), getInt(3));
  putCell(1, 2);
  {
    long r = send(14, grid);
    std::fprintf(out, "14 %ld %s\n", r, text().c_str());
  }
  putCell(1, 1);
  {
    long r = send(15, grid);
    std::fprintf(out, "15 %ld %08x\n", r, static_cast<unsigned>(getInt(0)));
  }
  {
    long r = send(16, grid);
    std::fprintf(out, "16 %ld %d %d\n", r, getInt(0), getInt(1));
  }
  putCell(3, 3);
  {
    long r = send(17, grid);
    std::fprintf(out, "17 %ld\n", r);
  }
  {
    // The brackets make an empty text visible in the output.
    long r = send(0, grid);
    std::fprintf(out, "0 %ld [%s]\n", r, text().c_str());
  }
  putText(argv[4]);
  {
    long r = send(1, grid);
    std::fprintf(out, "1 %ld\n", r);
  }
  {
    long r = send(20, grid);
    std::fprintf(out, "20 %ld %s\n", r, text().c_str());
  }
  {
    long r = send(20, other);
    std::fprintf(out, "20 %ld\n", r);
  }
  // A text without its NUL fills the whole block: it is read within it.
  std::memset(block, '7', 4096);
  {
    long r = send(11, grid);
    std::fprintf(out, "11 %ld\n", r);
  }
  {
    long r = send(6, other);
    std::fprintf(out, "6 %ld\n", r);
  }
  {
    long r = send(19, grid);
    std::fprintf(out, "19 %ld\n", r);
  }
  std::fclose(out);
  return 0;
}
