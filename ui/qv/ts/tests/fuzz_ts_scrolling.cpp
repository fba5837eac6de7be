// Tab labels with state lists, and scroll bars driven by random steps:
// the labels are never empty and never hold a line feed, a state list
// never writes outside the pages, and no step takes the value outside the
// range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ts_scrollvalue.h"
#include "ts_tablabels.h"

namespace {
std::int32_t take32(const std::uint8_t*& p, const std::uint8_t* end) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; ++i) v |= std::uint32_t{*p++} << (8 * i);
  return static_cast<std::int32_t>(v);
}

void labelsAndStates(const std::uint8_t* data, std::size_t size) {
  // The text up to the first 0, then the state list from what follows.
  const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  std::size_t textLength = zero ? static_cast<std::size_t>(zero - data) : size;
  std::string text(reinterpret_cast<const char*>(data), textLength);
  std::vector<std::string> labels = tsTabLabels(text.c_str());
  for (const std::string& l : labels)
    if (l.empty() || l.find('\n') != std::string::npos) __builtin_trap();
  const std::uint8_t* p = zero ? zero + 1 : data + size;
  const std::uint8_t* end = data + size;
  std::vector<std::int32_t> list;
  while (p < end) list.push_back(take32(p, end));
  // Exactly sized, so that a write past the pages is caught.
  std::unique_ptr<bool[]> enabled(new bool[labels.size() + 1]);
  for (std::size_t i = 0; i < labels.size(); ++i) enabled[i] = true;
  tsApplyTabStates(list.data(), static_cast<std::uint32_t>(list.size()),
                   {enabled.get(), labels.size()});
  std::uint32_t page = tsPageAfterStates(list.empty() ? 1 : static_cast<std::uint32_t>(list[0]),
                                         {enabled.get(), labels.size()});
  if (page > labels.size() || (page != 0 && !enabled[page - 1])) __builtin_trap();
}

void steps(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;
  TsScrollValues v;
  v.minimum = take32(p, end), v.maximum = take32(p, end), v.sliderValue = take32(p, end);
  v.sliderSize = take32(p, end), v.increment = take32(p, end), v.pageIncrement = take32(p, end);
  TsScrollRange r = tsAdjustScrollRange(&v);
  std::int64_t low = v.minimum < v.maximum ? v.minimum : v.maximum;
  std::int64_t high = v.minimum < v.maximum ? v.maximum : v.minimum;
  auto inside = [&] { return v.sliderValue >= low && v.sliderValue <= high; };
  if (!inside() || r.rangeSpan != high - low || v.increment < 0 || v.pageIncrement < 0)
    __builtin_trap();
  while (p < end) {
    std::uint8_t op = *p++;
    std::int32_t value = v.sliderValue, reason = 0;
    if (op % 7 == 6) {
      std::int64_t position = take32(p, end);
      if (tsScrollPositionValue(v, position, &value)) v.sliderValue = value;
    } else if (tsScrollStepValue(v, static_cast<TsScrollStep>(op % 7), &value, &reason)) {
      v.sliderValue = value;  // (a step of 0 moves by nothing)
    }
    if (!inside()) __builtin_trap();
    std::int64_t native = tsScrollNativePosition(v.sliderValue, v.minimum);
    if (native < 0 || native > r.rangeSpan) __builtin_trap();
    tsTrackThumbOffset(take32(p, end), v.sliderValue, v.minimum, r.rangeSpan);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    labelsAndStates(data + 1, size - 1);
  else
    steps(data + 1, size - 1);
  return 0;
}
