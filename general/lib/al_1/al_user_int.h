// Inside the user environment: the platform parts (al_user_win32.cpp,
// al_user_posix.cpp), the seams of the tests and the conversion functions
// of the runtime's resource rows.
#pragma once

#include <cstddef>

struct Resource;

// The operating system's name of the user running the process.
bool al_user_sys_os_name(char* out, size_t size);
// The SAM-compatible form ("DOMAIN\name") of NAME; false when it has none.
bool al_user_sys_sam_name(const char* name, char* out, size_t size);
// The file-creation mask: sets MASK, returns the previous one.
int al_user_sys_umask(int mask);
int al_user_sys_current_umask();
// Changes the working directory: 0, or the system's error number.
int al_user_sys_chdir(const char* path);

// The name translation seam (null: the system's).
using AlSamNameFn = bool (*)(const char* name, char* out, size_t size);
void al_user_set_sam_translator(AlSamNameFn fn);

// Conversion functions of the runtime's rows.
int al_conv_exec_perms(Resource* row, const char* text);
int al_conv_termauth(Resource* row, const char* text);
int al_conv_compauth(Resource* row, const char* text);
int al_conv_n_vrc_path(Resource* row, const char* text);
int al_conv_vrc_path(Resource* row, const char* text);
int al_conv_utc40(Resource* row, const char* text);
