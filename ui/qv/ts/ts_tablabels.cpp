// The tab frame's labels and tab states.
#include "ts_tablabels.h"

#include <cstring>

// Turns the label text into the tabs' names, applies a state list to one flag per page and picks
// the page to show afterwards. The functions keep no state; tab numbers count from 1, the flags
// from 0.
std::vector<std::string> tsTabLabels(const char* text) {
  std::vector<std::string> labels;
  if (!text) return labels;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (n > 0) labels.emplace_back(p, n);
    p += n;
    if (*p == '\n') ++p;
  }
  return labels;
}

const char* tsApplyTabStates(const std::int32_t* values, std::uint32_t count,
                             std::span<bool> enabled) {
  if (!values) count = 0;
  if (count % 2 != 0) return "odd number of entries in stateList";
  for (std::uint32_t i = 0; i < count; i += 2) {
    // Widened to 64 bits so that the comparison with the page count is signed: with three pages -1
    // and 4 are refused, and 3 reaches enabled[2].
    std::int64_t tab = values[i];
    if (tab < 1 || tab > static_cast<std::int64_t>(enabled.size())) return "Wrong TAB index";
    enabled[static_cast<std::size_t>(tab - 1)] = values[i + 1] != 0;
  }
  return nullptr;
}

std::uint32_t tsPageAfterStates(std::uint32_t selected, std::span<const bool> enabled) {
  if (selected == 0 || selected > enabled.size() || enabled[selected - 1]) return 0;
  for (std::size_t i = 0; i < enabled.size(); ++i)
    if (enabled[i]) return static_cast<std::uint32_t>(i + 1);
  return 0;
}
