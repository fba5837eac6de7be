// The message box's normalisation over any server values: the first byte
// splits the input into button codes and a text used as both the message and
// the button names. The box always ends with buttons, a cancel code among
// them (or 0), and at least one name per button.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ts_msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t codeBytes = std::min<std::size_t>(data[0], size - 1) / 4 * 4;
  std::vector<std::int32_t> codes(codeBytes / 4);
  if (codeBytes) std::memcpy(codes.data(), data + 1, codeBytes);
  const std::string text(reinterpret_cast<const char*>(data + 1 + codeBytes), size - 1 - codeBytes);

  const TsBoxButtons b = tsExpandBoxButtons(codes.data(), codes.size());
  if (b.codes.empty() || b.codes.size() > 10) __builtin_trap();
  for (std::int32_t c : b.codes)
    if (c < 1 || c > 10 || std::count(b.codes.begin(), b.codes.end(), c) != 1) __builtin_trap();
  const std::int32_t cancel = tsBoxCancelCode(b.codes);
  if (cancel != 0 && std::find(b.codes.begin(), b.codes.end(), cancel) == b.codes.end())
    __builtin_trap();
  if (std::find(b.codes.begin(), b.codes.end(), tsBoxDefaultButton(0, b.codes)) == b.codes.end())
    __builtin_trap();

  const TsBoxNames n = tsPadBoxNames(text, b.codes.size());
  if (tsSplitBoxNames(n.names).size() < b.codes.size()) __builtin_trap();
  if (n.names.compare(0, text.size(), text) != 0) __builtin_trap();

  const std::u16string wide(text.begin(), text.end());
  const std::u16string shown = tsPrepareBoxMessage(wide);
  // Only "\n" pairs shrink the text and only "&" grows it.
  const std::size_t amps = static_cast<std::size_t>(std::count(wide.begin(), wide.end(), u'&'));
  if (shown.size() > wide.size() + amps) __builtin_trap();
  if (static_cast<std::size_t>(std::count(shown.begin(), shown.end(), u'&')) != 2 * amps)
    __builtin_trap();
  if (std::count(shown.begin(), shown.end(), u'"') != std::count(wide.begin(), wide.end(), u'"'))
    __builtin_trap();
  return 0;
}
