// Without a window system there are no system colours to resolve.
#include "qv_attributes.h"

void QvResolveSysColor(std::int32_t*) {}
