// Sequences of stream operations from the input, run on an owned memory
// stream and on a small-buffered callback stream at once, each checked
// against a plain model of the file (contents and position). What is left
// of the input is then read as lines and texts from a caller buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_stream.h"
#include "stream_fixture.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  bool empty() const { return n == 0; }
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
};

#define CHECK(cond)                                             \
  do {                                                          \
    if (!(cond)) {                                              \
      std::fprintf(stderr, "check failed line %d\n", __LINE__); \
      std::abort();                                             \
    }                                                           \
  } while (0)

struct Model {
  std::string data;
  long pos = 0;
  long read(char* out, long n) {
    long have = static_cast<long>(data.size()) - pos;
    if (have <= 0) return 0;
    if (n > have) n = have;
    std::memcpy(out, data.data() + pos, static_cast<size_t>(n));
    pos += n;
    return n;
  }
  void write(const char* in, long n) {
    if (static_cast<long>(data.size()) < pos + n) data.resize(static_cast<size_t>(pos + n));
    std::memcpy(&data[static_cast<size_t>(pos)], in, static_cast<size_t>(n));
    pos += n;
  }
};

void run_lines(Input in) {
  std::string text(reinterpret_cast<const char*>(in.p), in.n);
  STREAM* s = smemopen(text.data(), static_cast<long>(text.size()), "r");
  CHECK(s);
  char buf[64];
  int size = 1 + static_cast<int>(in.n % 63);
  int fold = static_cast<int>(in.n & 1);
  int steps = 0;
  while (steps++ < 1000) {
    if (steps % 3 == 0) {
      int r = sgetstr_n(s, buf, static_cast<size_t>(size));
      CHECK(std::strlen(buf) < static_cast<size_t>(size));
      if (r == 1) break;
    } else {
      char* line = sgets(buf, size, s, fold);
      if (!line) break;
      CHECK(std::strlen(buf) < static_cast<size_t>(size));
    }
  }
  CHECK(sclose(s) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  long bufsize = 1 + in.byte() % 32;
  STREAM* mem = smemcreate("w+", in.byte() % 64, in.byte() % 16);
  streamtest::Source src;
  STREAM* cb = src.open("w+", bufsize);
  CHECK(mem && cb);
  Model model;
  STREAM* both[2] = {mem, cb};
  char a[256], b[256];
  for (int step = 0; step < 200 && !in.empty(); ++step) {
    uint8_t op = in.byte() % 10;
    long n = in.byte();
    static bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    if (verbose)
      std::fprintf(stderr, "op %d n %ld pos %ld size %zu\n", op, n, model.pos, model.data.size());
    switch (op) {
      case 0: {  // sgetc
        char m;
        int want = model.read(&m, 1) == 1 ? static_cast<unsigned char>(m) : -1;
        for (STREAM* s : both) CHECK(sgetc(s) == want);
        break;
      }
      case 1: {  // sputc
        char c = static_cast<char>(n);
        model.write(&c, 1);
        for (STREAM* s : both) CHECK(sputc(c, s) == static_cast<unsigned char>(c));
        break;
      }
      case 2: {  // sread
        long want = model.read(a, n);
        for (STREAM* s : both) {
          long got = sread(b, n, s);
          if (got != want)
            std::fprintf(stderr, "sread %s %ld want %ld\n", s == mem ? "mem" : "cb", got, want);
          CHECK(got == want);
          CHECK(std::memcmp(a, b, static_cast<size_t>(want)) == 0);
        }
        break;
      }
      case 3: {  // swrite
        // Past the end, an empty write moves the end of a memory stream's
        // data but not that of a file: the two kinds differ there.
        if (n == 0 && model.pos > static_cast<long>(model.data.size())) break;
        for (long i = 0; i < n; ++i) a[i] = static_cast<char>(in.byte());
        model.write(a, n);
        for (STREAM* s : both) CHECK(swrite(a, n, s) == n);
        break;
      }
      case 4:
      case 5:
      case 6: {  // sseek to a target inside the data or a little past its end
        long size_now = static_cast<long>(model.data.size());
        long target = n % (size_now + 17);
        int whence = op - 4;
        long offset = whence == 0 ? target : whence == 1 ? target - model.pos : target - size_now;
        model.pos = target;
        for (STREAM* s : both) CHECK(sseek(s, offset, whence) == target);
        break;
      }
      case 7: {  // sungetc of the byte just read, where the stream allows it
        if (model.pos == 0 || model.pos > static_cast<long>(model.data.size())) break;
        int c = static_cast<unsigned char>(model.data[static_cast<size_t>(model.pos - 1)]);
        if (sungetc(c, cb) == c && (cb->flags & SF_RDATA)) {
          CHECK(sungetc(c, mem) == -1);  // unbuffered: refused
          --model.pos;
          CHECK(sseek(mem, model.pos, 0) == model.pos);
        }
        break;
      }
      case 8: {  // sskip
        long have = static_cast<long>(model.data.size()) - model.pos;
        long k = have > 0 ? n % (have + 1) : 0;
        model.pos += k;
        for (STREAM* s : both) CHECK(sskip(s, k) == 0);
        break;
      }
      case 9:
        CHECK(sflush(cb) == 0);
        break;
    }
    for (STREAM* s : both) {
      if (stell(s) != model.pos)
        std::fprintf(stderr, "op %d stream %s stell %ld model %ld\n", op, s == mem ? "mem" : "cb",
                     stell(s), model.pos);
      CHECK(stell(s) == model.pos);
    }
  }
  char* start = nullptr;
  long len = 0;
  CHECK(smem_buffer(mem, &start, &len) == 0);
  CHECK(len == static_cast<long>(model.data.size()));
  CHECK(len == 0 || std::memcmp(start, model.data.data(), static_cast<size_t>(len)) == 0);
  CHECK(sclose(mem) == 0);
  CHECK(sclose(cb) == 0);
  CHECK(src.data == model.data);
  run_lines(in);
  return 0;
}
