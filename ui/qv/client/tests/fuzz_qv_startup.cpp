// Fuzz target: the transport's ring buffer under any sequence of fills and
// takes (checked against a plain byte queue), and the server's start-up
// data, the server argument builder and the copy of configuration values
// over any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "qv_ringbuf.h"
#include "qv_startup.h"

namespace {

// Hands out the N bytes at DATA piecewise while announcing OFFERED, which may be more than N or -1
// for unknown, so the buffer also meets a source that runs dry early.
class BytesSource : public BufferWriter {
 public:
  BytesSource(const std::uint8_t* data, int n, int offered)
      : data_(data), n_(n), offered_(offered) {}
  int amount() override { return offered_; }
  int put(char* buffer, int count) override {
    int k = count < n_ - at_ ? count : n_ - at_;
    // The position carries over between calls, so a source that has run out returns 0 from then
    // on.
    if (k < 0) k = 0;
    std::memcpy(buffer, data_ + at_, static_cast<std::size_t>(k));
    at_ += k;
    return k;
  }

 private:
  const std::uint8_t* data_;
  int n_, at_ = 0, offered_;
};

// Accepts at most LIMIT bytes in total, however many takes a drain is split into, and keeps them
// for comparison with the model.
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

// The first byte picks a capacity of 1 to 64; each step then takes three bytes: operation, A and
// B. A fill's payload is not skipped, so the same bytes serve as later steps.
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
      // Read before the fill, which changes the length.
      const int free = rb.capacity() - rb.length();
      const int want = offered < 0 ? free : offered;
      const int r = rb.fill(src);
      // An announced amount must go in whole even when it exceeds the free space: capacity 1, 200
      // offered and 300 left must return 200. With only 100 left the result must be -1.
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
    // Also holds after a refused fill: the model got nothing, so the buffer's length must not have
    // moved.
    if (rb.length() != static_cast<int>(model.size())) __builtin_trap();
  }
}

// The configuration values from NUL-separated fields of the input: a
// successful copy holds every value whole, a refused one names a value.
void applyConfiguration(const std::uint8_t* data, std::size_t size) {
  std::string fields[9];
  std::size_t f = 0;
  for (std::size_t i = 0; i < size && f < 9; ++i) {
    if (data[i] == 0)
      ++f;
    else
      fields[f] += static_cast<char>(data[i]);
  }
  QvConfigurationValues v;
  v.hostName = fields[0];
  v.serverShell = fields[1];
  v.userName = fields[2];
  v.domain = fields[3];
  v.command = fields[4];
  v.rtlReading = fields[5];
  v.font80.name = fields[6];
  // Large sizes from short input: 8 bytes give 2443359176, past the signed 32-bit range.
  v.font80.size = static_cast<std::int64_t>(fields[7].size()) * 0x12345679LL;
  // 16 bytes already give 65584, above the highest TCP port.
  v.port = static_cast<unsigned>(fields[8].size() * 4099u);
  // Static, so each copy starts over what the previous input left behind.
  static QvStartupSettings s;
  std::string error;
  const bool ok = qvApplyConfiguration(&s, fields[8], v, fields[7], false, 96, false, nullptr,
                                       &error);
  if (ok) {
    // The command is the configured one, a blank and the remaining arguments; comparing whole
    // strings catches a silent cut.
    if (v.hostName != s.hostName || v.userName != s.userName || v.domain != s.domain ||
        v.font80.name != s.font80.name || v.command + " " + fields[7] != s.command)
      __builtin_trap();
  } else if (error.find("too long") == std::string::npos) {
    __builtin_trap();
  }
  for (const char* b : {s.hostName + 0, s.port + 0, s.appServer + 0, s.font80.height + 0})
    if (std::strlen(b) > sizeof s.hostName) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ringBuffer(data, size);
  applyConfiguration(data, size);
  QvStartupInfo info = qvReadStartupInfo(reinterpret_cast<const char*>(data), size);
  (void)info;
  char command[256];
  const std::size_t n = size < sizeof command - 1 ? size : sizeof command - 1;
  std::memcpy(command, data, n);
  command[n] = '\0';
  QvServerArguments args;
  qvBuildServerArguments(command, sizeof command, "shell", &args);
  // The vector must end with a null pointer, as main's argv does.
  if (args.argv[static_cast<std::size_t>(args.argc)] != nullptr) __builtin_trap();
  // Built from the raw input with its length, so NUL bytes inside reach the parser, unlike in a C
  // string.
  std::string line(reinterpret_cast<const char*>(data), n);
  QvCommandLine parsed;
  qvParseArguments(line, &parsed);
  const std::string resolved = qvResolveConfigurationFile(parsed.configFile, "C:\\s", "C:\\u");
  if (parsed.configFile.size() >= 2 && resolved.find(parsed.configFile) == std::string::npos)
    __builtin_trap();
  return 0;
}
