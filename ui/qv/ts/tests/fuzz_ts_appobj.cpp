// The application objects' portable logic on any bytes: the first byte
// picks the routine, the rest is its input. Path references with lookups
// that answer parts of the input (so values can refer to themselves),
// command lines split with an existence test drawn from the input, dialog
// result buffers, and picture rows converted and encoded as GIF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ds_gif.h"
#include "ts_appobj.h"

namespace {

// Joins each pair of bytes, low byte first, so 41 00 42 gives one unit, 0x0041; an odd last byte
// is dropped.
std::u16string wide(const std::uint8_t* data, std::size_t size) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < size; i += 2) out += char16_t(data[i] | (data[i + 1] << 8));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t kind = data[0] % 4;
  ++data;
  --size;
  const std::u16string text = wide(data, size);
  if (kind == 0) {
    // Every lookup answers the input itself, with references in it.
    TsPathLookup lookup;
    lookup.root = [&] { return text; };
    lookup.temporary = [&] { return text.substr(0, text.size() / 2); };
    // This answer is a reference again, so expanding answers in turn would not end by itself; the
    // check below holds the result to a bound.
    lookup.desktop = [] { return std::u16string(u"${DESKTOP}"); };
    lookup.environment = [&](std::u16string_view name) { return std::u16string(name) + text; };
    bool stopped = false;
    const std::u16string out = tsExpandPath(text, lookup, true, &stopped);
    if (out.size() > kTsExpandMaxLength + text.size()) __builtin_trap();
  } else if (kind == 1) {
    // Depends on the length alone, so an input replays the same way: a length of 5 exists (35 % 5
    // is 0), one of 6 does not (42 % 5 is 2).
    auto exists = [&](const std::u16string& p) { return !p.empty() && (p.size() * 7) % 5 == 0; };
    const TsCommandSplit s = tsSplitCommandLine(text, exists);
    // Splitting may drop characters but must not add them. The trap ends the process, which is how
    // the fuzzer learns of a broken rule.
    if (s.program.size() + s.parameters.size() > text.size()) __builtin_trap();
    TsAssociation a;
    a.associated = [&](const std::u16string&, const std::u16string& f) {
      return f.size() % 2 ? std::u16string(u"C:\\x\\winword.exe") : f;
    };
    a.exists = exists;
    std::u16string line;
    tsDocumentCommandLine(text, s.program, s.parameters, a, &line);
    if (tsIsWebDocument(s.program)) tsWebParameter(s.program);
  } else if (kind == 2) {
    TsDialogResult r;
    // The offset is not held to the text: 4 bytes make 2 units, yet the offset can be 255, and the
    // parser has to cope with that.
    const std::size_t offset = size ? data[0] : 0;
    if (tsParseDialogResult(text.data(), text.size(), offset, size % 2, &r)) {
      std::string array;
      tsBuildStringArray(
          r,
          [](const std::u16string& t) {
            std::string s;
            for (char16_t c : t) s += char(c);
            return s;
          },
          &array);
    }
  } else {
    if (size < 6) return 0;
    // Twelve bits each: bytes 0x21 0x03 give 0x321, which is 801. The height also takes a sign
    // from its top bit, as a DIB's height may be negative.
    const int width = data[0] | ((data[1] & 0x0F) << 8);
    const int height = (data[2] | ((data[3] & 0x0F) << 8)) * ((data[3] & 0x80) ? -1 : 1);
    const int depth = data[4] % 10;
    const int tableCount = data[5];
    data += 6;
    size -= 6;
    // The table is cut to the bytes at hand: with 10 left and a count of 5 it takes all 10, passes
    // on 2 whole entries and leaves nothing for the rows.
    const std::size_t tableBytes = std::min<std::size_t>(size, std::size_t(tableCount) * 4);
    TsIndexedPicture p;
    if (tsDibToIndexed(data + tableBytes, size - tableBytes, width, height, depth, 0, data,
                       int(tableBytes / 4), &p, 1u << 16) != kTsClipOk)
      return 0;
    if (p.pixels.size() != std::size_t(p.width) * p.height || p.colours.size() > 256)
      __builtin_trap();
    // The encoder is told only the palette's size, so an index at or past it would name no colour.
    for (std::uint8_t v : p.pixels)
      if (v >= p.colours.size()) __builtin_trap();
    std::size_t bytes = 0;
    if (!tsGifBufferSize(p.pixels.size(), p.colours.size(), 1u << 24, &bytes)) return 0;
    std::vector<unsigned char> gif(bytes);
    long length = long(gif.size());
    if (DsEncodeGif8(p.pixels.data(), int(p.colours.size()), p.colours.data(), p.width, p.height,
                     gif.data(), &length) != 1)
      return 0;
    std::vector<std::uint8_t> back(p.pixels.size());
    std::vector<std::uint32_t> colours(256);
    int transparent = 0;
    // The round trip must return the same indices. An encoder that declines is no failure, but a
    // decoder that rejects the encoder's output is.
    if (DsDecodeGif(gif.data(), length, 0, colours.data(), 256, back.data(), long(back.size()),
                    &transparent) != 1 ||
        back != p.pixels)
      __builtin_trap();
  }
  return 0;
}
