// The embedded mode's flag: the process runs inside the client. The
// reporter and the library start ask it, so it sits on the lowest floor;
// the environment paths set it (al_set_embedded_mode) with their own part.
#include "al_envpath.h"

namespace {
bool g_embedded = false;
}  // namespace

void al_mark_embedded_mode() { g_embedded = true; }
int al_embedded_mode() { return g_embedded; }
