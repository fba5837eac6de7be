// rlaunchcfg.dll: the login service's parameters under
// SOFTWARE\Tolm\Services\Protocols of the machine's registry: which login
// protocols it accepts, the desktop heap size of non-interactive sessions
// and the TCP port a service listens on. Plain exported functions.
#pragma once

#include "rlaunchcfg_core.h"

#ifdef RLAUNCHCFG_BUILD
#define RLAUNCHCFG_API extern "C" __declspec(dllexport)
#else
#define RLAUNCHCFG_API extern "C" __declspec(dllimport)
#endif

// The logic service's parameters in the process's view.
RLAUNCHCFG_API void TolmLoginGetParameters(TolmLoginParameters* out);
// SERVICE's parameters: the view of its program when it has one, else
// VIEW (2 64-bit, 4 32-bit); missing values take their defaults.
RLAUNCHCFG_API void TolmLoginGetParametersEx(const char* service, TolmLoginParameters* out,
                                             int view);
RLAUNCHCFG_API int TolmLoginSetParameters(const TolmLoginParameters* in);
// 1 when every value was written, 0 when any write failed.
RLAUNCHCFG_API int TolmLoginSetParametersEx(const char* service, const TolmLoginParameters* in,
                                            int view);
// The logic service's listening port.
RLAUNCHCFG_API int GetDaemonPortFromRegistry();
