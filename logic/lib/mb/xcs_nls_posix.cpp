// The process environment for the run-time library's locale.
#include <cstdlib>

#include "xcs_int.h"

void xcs_put_env(const char* name, const char* value) { setenv(name, value, 1); }
