// Shared by the Windows files of the registry layer.
#pragma once

#include <windows.h>

#include <cstddef>

// True when PATH is a key path that fits AL_REG_PATH_MAX bytes.
bool reg_path_fits(const char* path);
// Opens ROOT\PATH with ACCESS in the view of VIEW; refuses over-long paths
// (ERROR_FILENAME_EXCED_RANGE).
LONG reg_open(HKEY root, const char* path, REGSAM access, int view, HKEY* out);
// The hive a write with VIEW goes to: bit 1 the user hive, bit 8 the
// machine hive, else the machine hive for an administrator.
HKEY reg_write_root(int view);
// Reads one string or DWORD value of ROOT\PATH as text (see
// al_reg_query_string); BUFFER is left empty when it fails.
bool reg_read_text(HKEY root, const char* path, const char* value_name, char* buffer,
                   std::size_t size, int view);
// The default global directory beside the Windows directory WINDOWS:
// WINDOWS\tolm (VIEW 64-bit: \tolmx64) when it exists with read and write
// access on this file system, else the common directory on its drive.
int reg_default_dir_beside(const char* windows, char* buffer, std::size_t size,
                           char* error_text, std::size_t error_size, int view);
