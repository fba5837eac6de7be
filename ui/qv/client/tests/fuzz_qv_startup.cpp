// Fuzz target: the transport's ring buffer under any sequence of fills and
// takes (checked against a plain byte queue), and the server's start-up
// data and the server argument builder over any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "qv_ringbuf.h"
#include "qv_startup.h"

namespace {

class BytesSource : public BufferWriter {
 public:
  BytesSource(const std::uint8_t* data, int n, int offered)
      : data_(data), n_(n), offered_(offered) {}
  int amount() override { return offered_; }
  int put(char* buffer, int count) override {
    int k = count < n_ - at_ ? count : n_ - at_;
    if (k < 0) k = 0;
    std::memcpy(buffer, data_ + at_, static_cast<std::size_t>(k));
    at_ += k;
    return k;
  }

 private:
  const std::uint8_t* data_;
  int n_, at_ = 0, offered_;
};

class LimitedSink : public BufferReader {
 public:
  LimitedSink(int want, int limit) : want_(want), limit_(limit) {}
  int amount() override { return want_; }
  int take(const char* bytes, int count) override {
    int k = count < limit_ ? count : limit_;
    got.append(bytes, static_cast<std::size_t>(k));
    limit_ -= k;
    return k;
  }
  std::string got;

 private:
  int want_, limit_;
};

void ringBuffer(const std::uint8_t* data, std::size_t size) {
  QvRingBuffer rb(1 + (size ? data[0] % 64 : 0));
  std::deque<char> model;
  std::size_t i = 1;
  while (i + 2 < size) {
    const std::uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
    i += 3;
    if (op & 1) {
      // Fill: offer A bytes (or unknown), deliver what is left of the input.
      const int left = static_cast<int>(size - i);
      const int offered = (op & 2) ? -1 : a;
      BytesSource src(data + i, left, offered);
      const int free = rb.capacity() - rb.length();
      const int want = offered < 0 ? free : offered;
      const int r = rb.fill(src);
      if (want <= left) {
        if (r != want) __builtin_trap();
        for (int k = 0; k < want; ++k) model.push_back(static_cast<char>(data[i + k]));
      } else if (r != -1) {
        __builtin_trap();
      }
    } else {
      LimitedSink sink((op & 2) ? -1 : a, b);
      const int r = rb.drain(sink);
      if (r != static_cast<int>(sink.got.size())) __builtin_trap();
      for (char c : sink.got) {
        if (model.empty() || model.front() != c) __builtin_trap();
        model.pop_front();
      }
    }
    if (rb.length() != static_cast<int>(model.size())) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ringBuffer(data, size);
  QvStartupInfo info = qvReadStartupInfo(reinterpret_cast<const char*>(data), size);
  (void)info;
  char command[256];
  const std::size_t n = size < sizeof command - 1 ? size : sizeof command - 1;
  std::memcpy(command, data, n);
  command[n] = '\0';
  QvServerArguments args;
  qvBuildServerArguments(command, sizeof command, "shell", &args);
  if (args.argv[static_cast<std::size_t>(args.argc)] != nullptr) __builtin_trap();
  std::string line(reinterpret_cast<const char*>(data), n);
  QvCommandLine parsed;
  qvParseArguments(line, &parsed);
  const std::string resolved = qvResolveConfigurationFile(parsed.configFile, "C:\\s", "C:\\u");
  if (parsed.configFile.size() >= 2 && resolved.find(parsed.configFile) == std::string::npos)
    __builtin_trap();
  return 0;
}
