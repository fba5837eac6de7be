// The text field's arithmetic over any content: the measurement never
// reads past the text, the line records cover the text exactly, the
// offset walk lands inside the text in both directions and keeps start
// before end, and the value the server receives is never longer than the
// text plus one line feed per line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ts_textcalc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<char> bytes(data, data + size);
  TsTextMeasure m = tsMeasureText(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  if (m.lines > size + 1 || m.longest > 60 + 8) __builtin_trap();

  // The bytes as control text (two a character) with line starts taken
  // from its own characters.
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  std::vector<std::uint32_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n' || text[i] % 7 == 0) starts.push_back(static_cast<std::uint32_t>(i + 1));
  std::vector<TsTextLine> lines = tsTextLines(text, starts);
  std::size_t covered = 0;
  for (const TsTextLine& l : lines) covered += l.length;
  if (covered != text.size()) __builtin_trap();

  const std::int32_t length = static_cast<std::int32_t>(text.size());
  for (bool convert : {false, true}) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      TsTextRange r{static_cast<std::int32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                                              static_cast<std::uint32_t>(data[i + 3]) << 24),
                    static_cast<std::int32_t>(data[i + 4] | data[i + 5] << 8 | data[i + 6] << 16 |
                                              static_cast<std::uint32_t>(data[i + 7]) << 24)};
      TsTextRange c = tsServerToControl(lines, convert, r);
      if (c.start < 0 || c.start > length || (c.end != -1 && (c.end < c.start || c.end > length)))
        __builtin_trap();
      TsTextRange s = tsControlToServer(lines, convert, r);
      if (s.start < 0 || (s.end != -1 && s.end < s.start)) __builtin_trap();
    }
    for (bool multi : {false, true}) {
      std::u16string value = tsServerValue(text, lines, multi, convert);
      if (value.size() > text.size() + lines.size()) __builtin_trap();
    }
  }
  std::u16string copy = text;
  tsReplaceLoneSurrogates(copy);
  if (copy.size() != text.size()) __builtin_trap();
  return 0;
}
