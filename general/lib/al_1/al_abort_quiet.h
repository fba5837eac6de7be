// Turns off the platform standard library's abort message and fault report,
// so that a fatal stop ends the process without a dialog.
#pragma once

void al_quiet_platform_abort();
// Ends the process abnormally without the run-time library's abort message.
[[noreturn]] void al_platform_abort();
// The crash abort: raises an access violation for the crash filter on
// Windows; aborts elsewhere.
void al_platform_crash_abort();
