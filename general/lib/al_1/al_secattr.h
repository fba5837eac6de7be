// Security attributes for the environment's named kernel objects (shared
// memory, its mutex and semaphores, later the channel pipe), which
// processes of every user of the environment open by name. Windows only.
//
// The descriptor carries an explicit DACL rather than none: full use for
// SYSTEM, the Administrators and the creating user, reading and writing for
// Authenticated Users, and for nobody the right to change the DACL or the
// owner (WRITE_DAC, WRITE_OWNER), so another user can use the objects but not
// take them over.
#pragma once

#include <windows.h>

struct AlSecurityAttributes {
  SECURITY_ATTRIBUTES sa;
  SECURITY_DESCRIPTOR sd;
  alignas(DWORD) unsigned char acl[512];
  alignas(DWORD) unsigned char creator_sid[SECURITY_MAX_SID_SIZE];
};

// The user of this thread's (else this process's) token copied into SID
// (SECURITY_MAX_SID_SIZE bytes): true, or false when it cannot be read.
bool al_token_user_sid(unsigned char* sid);

// Fills OUT (which must stay where it is while the attributes are used):
// 1, or 0 after a report when the descriptor cannot be built.
int init_restricted_security_attributes(AlSecurityAttributes* out);

// The access masks of the two kinds of entry.
constexpr DWORD kAlSecFullAccess =
    GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | DELETE | READ_CONTROL | SYNCHRONIZE;
constexpr DWORD kAlSecUserAccess = GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE;

// Security attributes whose descriptor has no DACL at all: everyone may do
// everything with the object. Kept for callers that create objects only
// their own processes use; named objects of the environment use the
// restricted form above. 1, or 0 after a report.
int init_open_security_attributes(SECURITY_ATTRIBUTES* attributes, SECURITY_DESCRIPTOR* descriptor);
