// The call data of the simple widgets' callbacks, in one place for the
// widgets and their native controls.
#pragma once

#include <cstdint>

// An activation passes {0, 1}; the low byte of detail carries a flag.
struct TsNotifyData {
  std::int32_t value;
  std::uint32_t detail;
};
