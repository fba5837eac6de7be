// The portable parts of the cluster registration library: the names of an
// environment's cluster objects, the property-list and storage-data bytes
// the cluster layer exchanges, the drive-list selection, sorting and join,
// and the texts of the return codes. Cluster object names are UTF-16
// (char16_t here, WCHAR in the Windows code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Names -------------------------------------------------------------------------
extern const char16_t kCluGroupWord[];       // "Tarvex Halvane"
extern const char16_t kCluGroupWordOld[];    // "Pelmora"
extern const char16_t kCluTypeName[];        // "Tarvex Halvane Environment"
extern const char16_t kCluTypeNameOld[];     // "Tolm Environment"
extern const char16_t kCluDiskType[];        // "Physical Disk"
extern const char16_t kCluAvailableStorage[];  // "Available Storage"
extern const char16_t kCluEnvProperty[];     // "Environment"
extern const char kCluResourceDll[];         // "grpwatch.dll"
enum : std::uint32_t { CLU_LOOKS_ALIVE_MS = 5000, CLU_IS_ALIVE_MS = 60000 };

// Forms "WORD (ENV)" into OUT (CAP characters with the terminator). False,
// OUT empty, when it does not fit: a name is never cut.
bool clu_form_name(const char16_t* word, const char16_t* env, char16_t* out, std::size_t cap);
std::u16string clu_name(const char16_t* word, const std::u16string& env);

// ---- Return codes --------------------------------------------------------------------
// The text of a return code; "Unhandled/unknown error\n" for any other.
const char* clu_return_text(int code);

// ---- Property lists -------------------------------------------------------------------
// The layout: a 32-bit count, then per property a name entry, its value
// entries and an end mark. Every entry is a 32-bit syntax, a 32-bit byte
// length and the data padded to 4 bytes; texts are NUL-terminated UTF-16.
enum : std::uint32_t {
  CLU_SYNTAX_ENDMARK = 0,
  CLU_SYNTAX_NAME = 0x00040003,
  CLU_SYNTAX_LIST_VALUE_SZ = 0x00010003,
  CLU_SYNTAX_LIST_VALUE_DWORD = 0x00010002,
  // Storage data: a disk's signature opens a disk, a partition names its
  // device (drive) as a NUL-terminated text after a 32-bit flags word.
  CLU_SYNTAX_DISK_SIGNATURE = 0x00050002,
  CLU_SYNTAX_PARTITION_INFO = 0x000B0001,
};
// One text property NAME = VALUE.
std::vector<std::uint8_t> clu_proplist_text(const std::u16string& name,
                                            const std::u16string& value);
// Looks for the text property NAME in the list LIST (LEN bytes). 1 found
// (*VALUE set), 0 not there (or not a text), -1 the list is malformed:
// counts or lengths that run past the buffer, names without a terminator.
int clu_proplist_find_text(const std::uint8_t* list, std::size_t len, const std::u16string& name,
                           std::u16string* value);

// The partitions' device names of storage data (LEN bytes), per disk: a
// signature entry starts a new disk (partitions before any signature form
// the first disk). Partitions without a device name are left out. False
// when the data are malformed (nothing is kept then).
bool clu_storage_disks(const std::uint8_t* data, std::size_t len,
                       std::vector<std::vector<std::u16string>>* disks);
// Storage data for tests and the cluster layer.
void clu_storage_add_disk(std::vector<std::uint8_t>* out, std::uint32_t signature);
void clu_storage_add_partition(std::vector<std::uint8_t>* out, const std::u16string& device);
void clu_storage_end(std::vector<std::uint8_t>* out);

// ---- Drive lists -----------------------------------------------------------------------
enum : int {
  CLU_DRIVES_AVAILABLE = 1,    // disks available to the cluster, not yet resources
  CLU_DRIVES_RESOURCES = 2,    // disks of the "Physical Disk" resources
  CLU_DRIVES_ONLINE = 4,       // only resources that are on-line
  CLU_DRIVES_OWNED = 8,        // only resources owned by this computer
  CLU_DRIVES_FREE_OR_ENV = 16, // only in "Available Storage" or the environment's group
  CLU_DRIVES_NOT_ENV = 32,     // not in the environment's group
  CLU_DRIVES_SORT_DRIVE = 64,
  CLU_DRIVES_SORT_NAME = 128,
};
// What the filters look at for one disk resource.
struct CluDiskFacts {
  bool online = false;
  std::u16string owner;      // owning node
  std::u16string group;      // owning group
};
// True when a disk resource with FACTS passes the filters of FLAGS, for
// this computer LOCAL and the environment's group ENV_GROUP (empty: no
// environment group known, so 16 lets only "Available Storage" through and
// 32 lets everything through).
bool clu_disk_selected(int flags, const CluDiskFacts& facts, const std::u16string& local,
                       const std::u16string& env_group);

struct CluDriveEntry {
  std::u16string resource;  // "<unused/unknown>" for an available disk
  std::u16string device;    // "E:"
};
extern const char16_t kCluUnusedDisk[];
// Sorts by drive (64) or else by resource name (128), without regard to
// case; other flags leave the order. Stable.
void clu_sort_drives(std::vector<CluDriveEntry>* entries, int flags);
// Writes the devices into BUF (SIZE bytes) separated by ","; the number
// written, or -1 when the next one (or the terminator) does not fit, with
// what fitted kept and terminated. Devices are written as 8-bit texts
// (characters above 0x7F become "?").
int clu_join_drives(const std::vector<CluDriveEntry>& entries, char* buf, std::size_t size);

// ---- Texts --------------------------------------------------------------------------------
// Case-insensitive comparison of ASCII letters (other characters as they are).
bool clu_same_text(const std::u16string& a, const std::u16string& b);
// The first two characters of ROOT as a drive ("E:"); empty when ROOT is
// shorter or its second character is no colon.
std::u16string clu_root_drive(const std::u16string& root);
std::u16string clu_u16(const char* ascii);
std::string clu_narrow(const std::u16string& text);  // above 0x7F becomes "?"
