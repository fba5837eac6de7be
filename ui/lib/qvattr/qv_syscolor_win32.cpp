// System colours from the system.
#include <windows.h>

#include "qv_attributes.h"

void QvResolveSysColor(std::int32_t* value) {
  qvResolveSysColorWith(value,
                        [](int index) { return static_cast<std::uint32_t>(GetSysColor(index)); });
}
