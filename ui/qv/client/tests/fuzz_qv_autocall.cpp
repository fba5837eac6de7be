// Fuzz target: the automation server's return-call parser over any text
// into any array of values (every type, by reference or not, nested
// references up to and past the bound, cycles), and the call-text builder
// over the same array. Checks what must hold whatever the bytes: the parser
// reads at most one argument per element and never more elements than
// given, a by-value element is never written, and the built call text
// starts with the name and "(" and ends with ")".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qv_autocall.h"

namespace {

constexpr std::size_t kMaxElements = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte: how many elements; then two bytes per element (type,
  // flags); the rest is the return call as UTF-16 (two bytes a unit).
  const std::size_t count = data[0] % (kMaxElements + 1);
  std::size_t at = 1;
  // The values by-reference VARIANTs refer to: a pool of their own, whose
  // members may refer to each other (chains and cycles).
  constexpr std::size_t kPool = 8;
  std::vector<QvAutoValue> pool(kPool), values(count);
  auto fill = [&](QvAutoValue& v) {
    const std::uint8_t type = at < size ? data[at++] : 0;
    const std::uint8_t flags = at < size ? data[at++] : 0;
    v.type = static_cast<QvAutoType>(type % 11);
    v.byRef = flags & 1;
    v.integer = static_cast<std::int8_t>(flags);
    v.real = flags / 3.0;
    if (flags & 2) v.text.assign(1, static_cast<char16_t>(flags));
    if (v.type == QvAutoType::kVariant && (flags & 4)) v.inner = &pool[(flags >> 3) % kPool];
  };
  for (QvAutoValue& v : pool) fill(v);
  for (QvAutoValue& v : values) fill(v);
  std::u16string text;
  for (; at + 1 < size; at += 2) text += static_cast<char16_t>(data[at] | data[at + 1] << 8);

  std::vector<QvAutoValue> before = values;
  const std::size_t read = qvAutoParseReturnCall(text, values.data(), count);
  if (read > count) std::abort();
  for (std::size_t i = 0; i < count; ++i)
    if (!before[i].byRef && values[i].written) std::abort();

  const std::u16string call = qvAutoBuildCall(u"f", values.data(), count);
  if (call.size() < 3 || call.compare(0, 2, u"f(") != 0 || call.back() != u')') std::abort();
  qvAutoTraceCut(call);
  return 0;
}
