// Benchmark of the file object under Wine: reading a 50 MB file through
// "data" gets of 64 KB against a bare ReadFile loop of 64 KB over the same
// file, in one run. The sides take turns at going first; the best round
// of each is compared. The bare loop reads into page-aligned memory, the
// system's fastest case, so that its time does not hang on where the heap
// happens to place a buffer.
//
//   bench_ts_fileobject [ROUNDS [MEGABYTES]]    (4 rounds of 50 MB)
//
// The goal is the plain file's (create mode 0); the buffered binary and
// text modes (0x8000, 0x4000) are timed the same way after it, for the
// record. Prints one line a round and "fileobject_read ratio=R (goal 1.2)",
// then "fileobject_read_binary ratio=R" and "fileobject_read_text ratio=R"; exit
// status 1 when a side read another number of bytes than the file holds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ts_appobj.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_toolkit.h"

namespace {

const DWORD kChunk = 64 * 1024;

double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

unsigned long long through_object(const std::string& path, Cardinal mode) {
  TsArg args[] = {{TsN_fileName, reinterpret_cast<TsArgVal>(path.c_str())},
                  {TsN_createMode, TsArgVal(mode)},
                  {TsN_readSize, TsArgVal(kChunk)}};
  auto* f = static_cast<TsFileObjectRec*>(
      tsCreateObject("file", &tsFileObjectClassRec, nullptr, args, 3));
  if (!f) return 0;
  unsigned long long total = 0;
  for (;;) {
    TsCountedData d = {};
    TsArg get[] = {{TsN_data, reinterpret_cast<TsArgVal>(&d)}};
    f->getValues(get, 1);
    if (!d.data || !d.count) break;
    total += d.count;
  }
  f->destroy();
  return total;
}

unsigned long long bare(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  void* buf = VirtualAlloc(nullptr, kChunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  unsigned long long total = 0;
  DWORD n = 0;
  while (buf && ReadFile(h, buf, kChunk, &n, nullptr) && n) total += n;
  CloseHandle(h);
  if (buf) VirtualFree(buf, 0, MEM_RELEASE);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 4;
  const int megabytes = argc > 2 ? std::atoi(argv[2]) : 50;
  if (rounds < 1 || megabytes < 1 || megabytes > 1024) return 2;
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path =
      std::string(dir) + "fobj_bench_" + std::to_string(GetCurrentProcessId()) + ".bin";
  const unsigned long long size = static_cast<unsigned long long>(megabytes) << 20;
  {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    DWORD n;
    for (int i = 0; i < megabytes; ++i) WriteFile(h, block.data(), DWORD(block.size()), &n, nullptr);
    CloseHandle(h);
  }
  int status = 0;
  const struct {
    Cardinal mode;
    const char* label;
  } modes[] = {{0, "fileobject_read ratio=%.2f (goal 1.2)\n"},
               {0x8000, "fileobject_read_binary ratio=%.2f\n"},
               {0x4000, "fileobject_read_text ratio=%.2f\n"}};
  for (const auto& m : modes) {
    double best_object = 1e300, best_bare = 1e300;
    for (int r = 0; r < rounds; ++r) {
      // The sides take turns at going first.
      unsigned long long a = 0, b = 0;
      double object_ms = 0, bare_ms = 0;
      for (int side = 0; side < 2; ++side) {
        const double t = now_ms();
        if ((side == 0) == (r % 2 == 0)) {
          a = through_object(path, m.mode);
          object_ms = now_ms() - t;
        } else {
          b = bare(path);
          bare_ms = now_ms() - t;
        }
      }
      if (a != size || b != size) status = 1;
      if (object_ms < best_object) best_object = object_ms;
      if (bare_ms < best_bare) best_bare = bare_ms;
      std::printf("mode 0x%x round %d: object %.1f ms (%llu bytes), bare %.1f ms (%llu bytes)\n",
                  unsigned(m.mode), r + 1, object_ms, a, bare_ms, b);
    }
    std::printf(m.label, best_object / (best_bare > 0 ? best_bare : 1));
  }
  DeleteFileA(path.c_str());
  return status;
}
