// tolmreg.dll: registers an environment in the machine's registry (either
// view), adds its environment variables, lists and removes environments,
// and installs, changes, removes, starts, stops and queries its Windows
// services through svckit.dll. Plain exported functions; texts are
// NUL-terminated 8-bit strings. 0 is success and -1 failure unless noted;
// every failure leaves a text that GetTolmRegErrorDesc hands out.
//
// Registry views: 2 the 64-bit view, 4 the 32-bit view, anything else the
// process's own view. Service ids: 1 logic service, 3 job daemon, 4 shared
// memory service.
#pragma once

#ifdef TOLMREG_BUILD
#define TOLMREG_API extern "C" __declspec(dllexport)
#else
#define TOLMREG_API extern "C" __declspec(dllimport)
#endif

TOLMREG_API int RegisterTolmERPEnv(const char* env, const char* root, int install_type,
                                   const char* load_as_user, int view);
TOLMREG_API int AddRegisterEnvVar(const char* env, int view, const char* name, const char* value);
TOLMREG_API int UnRegisterTolmERPEnv(const char* env);
TOLMREG_API int UnRegisterTolmERPEnvEx(const char* env, int view);
// NAME and ROOT take 260 bytes each; INDEX counts from 0 over the
// registered environments, the 64-bit view's first under WOW64.
TOLMREG_API int GetRegisterTolmERPEnv(char* name, char* root, int* install_type, int index);

TOLMREG_API int RegisterTolmERPService(int id, const char* env, int start_request,
                                       const char* account, const char* password, int view);
TOLMREG_API int ChangeTolmERPServiceBinPath(int id, const char* env, int view);
TOLMREG_API int UnRegisterTolmERPService(int id, const char* env);
TOLMREG_API int StartTolmERPService(int id, const char* env);
TOLMREG_API int StopTolmERPService(int id, const char* env);
// 1 stopped, 2 stopping, 3 running, 4 starting, 5 not installed (or a state
// outside these), -1 the state could not be queried.
TOLMREG_API int StatusTolmERPService(int id, const char* env);
// 1 when the names were formed into the buffers, else 0.
TOLMREG_API int GetTolmERPServiceName(int id, const char* env, char* name, unsigned long size,
                                      char* display, unsigned long display_size);
// 1 for a known id with *REQUIRED set (1: the service needs an environment
// name), else 0.
TOLMREG_API int TolmErpServiceRequiresQorName(int id, int* required);
TOLMREG_API char* GetTolmRegErrorDesc(char* buffer, unsigned long size);
