// File system helpers of the runtime: access checks that also work on
// directories and honour access rights.
#pragma once

// Access modes.
enum : int {
  HAL_ACCESS_EXISTS = 0,
  HAL_ACCESS_WRITE = 2,
  HAL_ACCESS_READ = 4,
  HAL_ACCESS_READ_WRITE = 6,
};
// Compatibility flags of HAL_access_ex.
enum : int {
  HAL_COMPAT_NATIVE = 1,  // opens the object for the access the mode names
  HAL_COMPAT_CRT = 2,     // the run-time library's access check
};

// 0 when PATH (a file or a directory) allows MODE, else -1 with errno set.
// Any compatibility but 1 or 2 is reported and gives -1.
int HAL_access_ex(const char* path, int mode, int compat);

// hal_access: the run-time library's check of MODE's bits 2 and 4.
int hal_access(const char* path, int mode);

// ---- copy, move, remove ------------------------------------------------------
// Copies SOURCE to TARGET in 4096-byte blocks: 0, or -1 with errno set.
// One file under two names (EPERM) is never copied onto itself; the copy
// goes to a new file beside TARGET that then replaces it, so a failed copy
// leaves an existing TARGET as it was.
int hal_copy_file(const char* source, const char* target);
// Moves SOURCE to TARGET: one replacing rename, or across devices a copy
// that replaces TARGET, then the removal of SOURCE. SOURCE must exist and
// be writable and must not be TARGET under another name (EPERM). 0, or -1
// with errno set; a failure leaves SOURCE as it was and no work file
// behind, and an existing TARGET as it was unless only the removal of
// SOURCE failed (then both hold the data).
int hal_move_file(const char* source, const char* target);
int hal_rmdir(const char* path);
int hal_remove(const char* path);
// 1 when PATH is a directory, else 0.
int hal_is_dir(const char* path);
// Test seam: the rename of hal_move_file fails with EXDEV (as between two
// devices) while ON.
void hal_seam_cross_device(bool on);

// ---- security ------------------------------------------------------------------
// The security identifier of ACCOUNT (this machine) as text into OUT: 0, or
// an HRESULT (0x80070523 for an invalid identifier).
long hal_account_sid_text(const char* account, char* out, unsigned long size);
// Sets the DACL of FILE from SDDL: 0, or 1 on failure.
int hal_set_file_sddl(const char* file, const char* sddl);
// The DACL of FILE as SDDL into OUT (*SIZE bytes): 0; -2 when OUT is too
// small (*SIZE gets the size needed); -1 on failure.
int hal_get_file_sddl(const char* file, char* out, unsigned long* size);

// ---- directory listings through numbered handles ------------------------------------
enum : int {
  HAL_TYPE_DIR = 1,
  HAL_TYPE_FILE = 4,
};
enum : int {
  HAL_MODE_READ = 1,
  HAL_MODE_WRITE = 2,
  HAL_MODE_EXEC = 4,
};
struct HalDirEntry {
  int type;            // HAL_TYPE_*
  unsigned long size;  // 0 for directories
  int mode;            // HAL_MODE_* bits
  char* name;
};
// Lists PATH ("\\." the drives, "" the current directory) with the entries
// whose type shares a bit with TYPE_MASK (0: all), in name order without
// case; a name equal to one listed before (without case) is left out.
// The handle: the largest in use plus one, 0 when none is open; -1 out of
// memory or drives not listed, -2 the directory cannot be listed (errno
// ENOENT, ENOMEM or EINVAL).
int hal_opendir(const char* path, int type_mask);
// The next entry of HANDLE whose type shares a bit with TYPE_MASK (0 all);
// null at the end, for an unknown handle, or for a mask above 6 (EINVAL).
const HalDirEntry* hal_readdir(int handle, int type_mask);
int hal_rewinddir(int handle);  // 0, or -3 for an unknown handle
int hal_closedir(int handle);   // 0, or -3
// Every entry below PATH down to DEPTH levels (0 means 256, more EINVAL) as
// "<path>/<name>", in one result handle; EXPAND expands PATH's references
// first. The handle, or -1.
int hal_walk(const char* path, int depth, int type_mask, bool expand);
// One level of the walk into HANDLE (negative: a new one): the handle, -4
// for a depth below 1, -1 when PATH does not expand, or hal_opendir's code.
int hal_walkdir(const char* path, int depth, int type_mask, bool expand, int handle);

// ---- drives -------------------------------------------------------------------------
enum : int {
  HAL_DRIVE_UNKNOWN = 0,
  HAL_DRIVE_NO_ROOT = 1,
  HAL_DRIVE_REMOVABLE = 2,
  HAL_DRIVE_FIXED = 3,
  HAL_DRIVE_REMOTE = 4,
  HAL_DRIVE_CDROM = 5,
  HAL_DRIVE_RAMDISK = 6,
};
// The type, volume name and serial number of the drive at ROOT ("C:\"): 0,
// or -1 with errno set (ENOENT for no such drive).
int hal_drive_info(const char* root, int* type, char* volume_name, unsigned long size,
                   unsigned long* serial);

// The next name of a system directory search (FIND_HANDLE and DATA as the
// system's find functions have them), or null; closing it: 0 or -1.
const char* hal_findnext_name(void* find_handle, void* data);
int hal_findclose(void* find_handle);
