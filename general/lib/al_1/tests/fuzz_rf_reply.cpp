// The file server's reply readers on hostile bytes. The first byte picks
// the reader and the size of its text buffer; the rest is the reply. Each
// reader runs on until the input ends, so one input is a run of replies.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "al_rf.h"

namespace {

void check(bool cond, int line) {
  if (!cond) {
    std::fprintf(stderr, "check failed line %d\n", line);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int pick = data[0] & 7;
  std::size_t room = 1 + (data[0] >> 3);  // 1 to 32 bytes of text room
  std::vector<std::uint8_t> copy(data + 1, data + size);
  STREAM* in = smemopen(copy.empty() ? nullptr : copy.data(), static_cast<long>(copy.size()), "r");
  if (!in) return 0;
  // Guard bytes after the buffers show a write past their end.
  std::vector<char> text(room + 8, 'G');
  std::int32_t asked = static_cast<std::int32_t>(room);
  for (int rounds = 0; rounds < 64 && stell(in) < static_cast<long>(copy.size()); ++rounds) {
    int r = 0, handle = 0, type = 0, value = 0;
    std::int32_t count = -1, a = 0, b = 0;
    std::uint32_t serial = 0;
    al_stat_t st;
    switch (pick) {
      case 0:
        r = rf_get_status(in);
        break;
      case 1:
        r = rf_get_open(in, text.data(), room, &handle);
        if (r == 0) check(std::strlen(text.data()) < room, __LINE__);
        break;
      case 2:
        r = rf_get_read(in, text.data(), asked, &count);
        if (r == 0) check(count >= 0 && count <= asked, __LINE__);
        break;
      case 3:
        r = rf_get_write(in, asked, &count);
        if (r == 0) check(count >= 0 && count <= asked, __LINE__);
        break;
      case 4:
        r = rf_get_stat(in, &st);
        break;
      case 5:
        r = rf_get_readdir(in, text.data(), room, &type, &a, &b);
        if (r == 1) check(text[0] != '\0' && std::strlen(text.data()) < room, __LINE__);
        break;
      case 6:
        r = rf_get_driveinfo(in, text.data(), room, &type, &serial);
        if (r == 0) check(std::strlen(text.data()) < room, __LINE__);
        break;
      default:
        r = rf_get_short(in, &value);
        break;
    }
    check(r >= -1 && r <= 1, __LINE__);
    if (r < 0) check(errno != 0, __LINE__);
    for (std::size_t i = room; i < text.size(); ++i) check(text[i] == 'G', __LINE__);
    if (r < 0 && errno == EIO) break;
  }
  sclose(in);
  return 0;
}
