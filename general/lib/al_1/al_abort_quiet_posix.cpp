// The C library writes no abort message and has no fault report here.
#include "al_abort_quiet.h"

void al_quiet_platform_abort() {}
