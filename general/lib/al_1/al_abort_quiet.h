// Turns off the platform standard library's abort message and fault report,
// so that a fatal stop ends the process without a dialog.
#pragma once

void al_quiet_platform_abort();
