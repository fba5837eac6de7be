// When a double click in a tree activates its item: not within the system's
// double-click time after an expansion or collapse, so that the double
// click that opened or closed a node does not also activate it. Portable:
// the clock is passed in (milliseconds of a monotonic clock).
#pragma once

#include <cstdint>

class QvTreeToggleClock {
 public:
  using Clock = std::int64_t (*)();
  // The last toggle is taken to be now.
  explicit QvTreeToggleClock(Clock now) : now_(now), last_(now()) {}
  // An item was expanded or collapsed.
  void toggled() { last_ = now_(); }
  // Whether a double click on an item activates it: a leaf only, and only
  // once more than DOUBLECLICKMS milliseconds have passed since the last
  // toggle.
  bool activates(bool leaf, std::uint32_t doubleClickMs) const {
    return leaf && now_() - last_ > static_cast<std::int64_t>(doubleClickMs);
  }

 private:
  Clock now_;
  std::int64_t last_;
};
