// svckit.dll: the environment's Windows services (table, names, control,
// groups and dependencies, account rights, cluster flags, the global
// service directory, renaming an environment key, network paths, dependent
// services) and the framework every service program runs in. Plain
// exported functions; texts are NUL-terminated 8-bit strings and "error
// code" means a Windows error code, 0 for success.
#pragma once

#include <windows.h>

#ifdef SVCKIT_BUILD
#define SVCKIT_API extern "C" __declspec(dllexport)
#else
#define SVCKIT_API extern "C" __declspec(dllimport)
#endif

// ---- Service table and names ----------------------------------------------------
// Ids: 1 logic service, 3 shared memory service, 4 job daemon, 6 Application
// Service Manager.
SVCKIT_API int TolmSvcGetInfo(int id, const char** name, const char** display,
                              const char** program, int* env_required);
SVCKIT_API int MapServiceNameToServiceId(const char* name);
SVCKIT_API int TolmSvcNameGet(int id, const char* env, char* name /* 260 bytes */);
SVCKIT_API int TolmSvcNameGetEx(int id, const char* env, char* name, DWORD size, char* display,
                                DWORD display_size);
// "<dir>\bin\<program>": the environment's root (its landlord's for a
// tenant) or the global service directory of COMPUTER in VIEW.
SVCKIT_API int TolmSvcPathGet(int id, const char* env, char* buffer, DWORD size);
SVCKIT_API int TolmSvcPathGetEx(int id, const char* env, char* buffer, DWORD size,
                                const char* computer, int view);
// The registry view of a system-wide service: 2 64-bit, 4 32-bit, 0 unknown.
SVCKIT_API int TolmSvcGetQorRegPart(int id);
SVCKIT_API int GetTolmServiceDir(const char* computer, char* buffer, DWORD size);
SVCKIT_API int GetTolmServiceDirEx(const char* computer, char* buffer, DWORD size, int view);
SVCKIT_API int GetServiceBinPath(int id, const char* env, char* buffer, DWORD size);
SVCKIT_API int GetServiceStartName(const char* service_name, char* buffer, DWORD size);
SVCKIT_API int GetServiceUserName(int id, const char* env, char* buffer);

// ---- Service control --------------------------------------------------------------
// Commands: 0 install, 1 start, 2 stop, 3 delete, 4 query state, 5 change.
SVCKIT_API DWORD TolmSvcCmd(int id, const char* env, int command, const char* computer,
                            int start_request, int change_account, const char* account,
                            const char* password, int view, DWORD* state);
SVCKIT_API DWORD InstallService(const char* name, const char* display, const char* command_line,
                                const char* computer, DWORD start_type, const char* account,
                                const char* password);
SVCKIT_API DWORD ChangeService(const char* name, const char* display, const char* computer,
                               DWORD start_type, const char* account, const char* password);
// Wait flags: bit 0 wait for the target state (bounded by the setting
// SVCKIT_WAIT_LIMIT, seconds, 600 by default; past it 1053), bit 1 print "."
// after each poll.
SVCKIT_API DWORD RemoveServiceByName(const char* name, int wait);
SVCKIT_API DWORD StartServiceByName(const char* name, int wait, int argc, const char** argv);
SVCKIT_API DWORD StopServiceByName(const char* name, int wait);
SVCKIT_API DWORD GetServiceState(const char* name, DWORD* state);
SVCKIT_API DWORD GetServiceStartType(int id, const char* env, int request, int view,
                                     BYTE* not_cluster_managed);
SVCKIT_API int GetDependentServices(const char* name, DWORD state_filter, char* names,
                                    DWORD* names_size, char* displays, DWORD* displays_size);
SVCKIT_API DWORD AssignServicePrivileges(int id, const char* account);

// ---- Cluster flags and registry -----------------------------------------------------
SVCKIT_API int IsCluster();
SVCKIT_API int SetNonQorServicesClusterEnabled(BYTE enabled, int view);
SVCKIT_API int GetNonQorServicesClusterEnabled(int view);
SVCKIT_API int SetQorClusterEnabled(const char* env, BYTE enabled, int view);
SVCKIT_API int GetQorClusterEnabled(const char* env, int view);
// 1 renamed; 0 equal names, the new name taken, or the copy or the removal
// of the old key failed (a failed copy leaves the old key as it was).
SVCKIT_API int RenameEnvReg(const char* old_name, const char* new_name);
SVCKIT_API int RenameEnvRegEx(const char* old_name, const char* new_name, int view);
// 0 converted, 1 not a mapped-drive path, 122 buffer too small.
SVCKIT_API int GetNetWorkPath(const char* path, char* buffer, DWORD size);

// ---- Service-program framework ---------------------------------------------------------
// Service types 0-4 and command flags (8 install, 4 remove, 1 start and
// stop, 2 the -stop usage line): see the README. 0 done, -1 bad command
// line, 1 an action failed or the dispatcher could not start.
using SvcRunRoutine = DWORD(WINAPI*)(HANDLE stop_event);
struct SvcInitRecord {
  const char* root;   // the environment root directory
  const char** argv;  // the start arguments, the service name first
  int argc;
};
SVCKIT_API int SvcMain(const char* name, const char* display, int type, int argc,
                       const char** argv, LPTHREAD_START_ROUTINE init, SvcRunRoutine run,
                       int flags);
SVCKIT_API void SvcReportPendingStop(DWORD wait_hint_seconds);
SVCKIT_API const char* SetThreadName(const char* name);
SVCKIT_API const char* GetThreadName();
SVCKIT_API DWORD CallNamedSvcInitFun(const char* name, LPTHREAD_START_ROUTINE routine, void* arg);
SVCKIT_API DWORD CallNamedSvcRunFun(const char* name, LPTHREAD_START_ROUTINE routine, void* arg);
SVCKIT_API DWORD CallNamedThreadStartRoutine(const char* name, LPTHREAD_START_ROUTINE routine,
                                             void* arg);
