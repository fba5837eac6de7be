// Where the service utilities reach what Wine offers only for this
// computer or stubs: another computer's registry and service manager, the
// network connection of a drive, the account-rights policy. Each hook is
// null by default (the real call); tests of the library linked in put
// their own in. Also the wait bound of the start and stop polls.
#pragma once

#include <windows.h>
#include <ntsecapi.h>

#include <string>
#include <vector>

#include "svc_core.h"

struct SvcSeams {
  // HKEY_LOCAL_MACHINE of COMPUTER into *KEY (closed with RegCloseKey);
  // an error code on failure.
  LONG (*connect_registry)(const char* computer, HKEY* key) = nullptr;
  // The service manager of COMPUTER (closed with CloseServiceHandle).
  SC_HANDLE (*open_manager)(const char* computer, DWORD access) = nullptr;
  // The remote name of the connection of DRIVE ("X:"); false when none.
  bool (*drive_connection)(const char* drive, std::string* remote) = nullptr;
  // Opens the local security policy; a status.
  NTSTATUS (*open_policy)(ACCESS_MASK access, LSA_HANDLE* policy) = nullptr;
  // Adds one right to the account SID; a status.
  NTSTATUS (*add_right)(LSA_HANDLE policy, PSID sid, const char* right) = nullptr;
  // The services that depend on SERVICE (open with
  // SERVICE_ENUMERATE_DEPENDENTS) in STATE_FILTER into *OUT; false when
  // they cannot be listed.
  bool (*dependents)(SC_HANDLE service, DWORD state_filter, std::vector<SvcDependent>* out) =
      nullptr;
  // The greatest pause between two status polls, in ms (0: the service's
  // wait hint, at least 500 ms, as it is).
  DWORD max_poll_ms = 0;
};
SvcSeams* svc_seams();

// The overall bound of a start or stop wait, in ms: the setting
// SVCKIT_WAIT_LIMIT (seconds), 600 s when unset or not a number of 1 to
// 86400.
DWORD svc_wait_limit_ms();

// Reports TEXT to Tolmmsg.dll as svckit.dll, category 70, severity 1.
void svc_report(const char* source, int line, const char* text);
void svc_reportf(const char* source, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
#define SVC_REPORTF(...) svc_reportf(__FILE__, __LINE__, __VA_ARGS__)

// The system's message for ERROR in the user's default language (its final
// line break removed), or the text saying that there is none.
std::string svc_error_text(DWORD error);
