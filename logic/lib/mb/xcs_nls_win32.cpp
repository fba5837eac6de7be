// The process environment for the run-time library's locale: the run-time
// library's copy, which its locale functions read.
#include <cstdio>
#include <cstdlib>

#include "xcs_int.h"

void xcs_put_env(const char* name, const char* value) {
  char text[512];
  if (std::snprintf(text, sizeof text, "%s=%s", name, value) < static_cast<int>(sizeof text))
    _putenv(text);
}
