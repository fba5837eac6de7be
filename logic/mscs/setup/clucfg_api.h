// clucfg.dll: an environment as a resource of the failover cluster this
// computer belongs to: registration and removal (group, disk, resource
// type, resource, its property and dependency, the cluster flags),
// on-line and off-line of the environment's resource and group, queries
// (installed on the cluster, nodes, node states, the global bin directory
// of a node, the drive letters of cluster disks, the resources of the
// environment's group, the environment resources by type) and the texts of
// the return codes. Environment names are 8-bit texts in the system code
// page; cluster names in the lists are UTF-16.
#pragma once

#include <windows.h>

#ifdef CLUCFG_BUILD
#define CLUCFG_API extern "C" __declspec(dllexport)
#else
#define CLUCFG_API extern "C" __declspec(dllimport)
#endif

// One partition of a cluster disk: the name of its resource
// ("<unused/unknown>" for a disk that is not yet a resource) and its device
// ("E:").
typedef struct DriveLetterEntry {
  WCHAR* resource;
  WCHAR* device;
} DriveLetterEntry;

// Caller-owned, passed zeroed (ENV filled in for the group filters).
typedef struct DriveLetterList {
  DriveLetterEntry* entries;
  DriveLetterEntry* next;  // the next free entry
  int count;
  int capacity;
  int ok;
  int flags;
  WCHAR* env;
} DriveLetterList;

typedef struct ResourcePair {
  WCHAR* resource;
  WCHAR* env;
} ResourcePair;

typedef struct ResourceTypeEntry {
  WCHAR* type;
  ResourcePair* pairs;
  int count;
  int capacity;
} ResourceTypeEntry;

// Caller-owned, passed zeroed (ENV filled in as a filter).
typedef struct ResourceTypeList {
  ResourceTypeEntry* entries;
  ResourceTypeEntry* next;
  int count;
  int capacity;
  int ok;
  int status;
  WCHAR* env;
} ResourceTypeList;

// Return codes: 0 success, -1 to -31 (TolmReturnValueToString).
CLUCFG_API int RegisterQorOnCluster(const char* env);
CLUCFG_API int UnregisterQorOnCluster(const char* env);
CLUCFG_API int TakeQorOnLine(const char* env);
CLUCFG_API int TakeQorOffLine(const char* env);
CLUCFG_API int TakeQorGroupOnLine(const char* env);
CLUCFG_API int TakeQorGroupOffLine(const char* env);
// 1 when ENV is installed on the cluster; VIEW64 1 reads the 64-bit view.
CLUCFG_API int IsQorInstalledOnCluster(const char* env, int view64, int* install_type);
CLUCFG_API int GetClusterNodes(int* count, char*** nodes);
CLUCFG_API void FreeClusterNodes(int count, char** nodes);
CLUCFG_API int GetStateOfClusterNode(const char* node);
CLUCFG_API int TolmSysDirOnNode(const char* node, char* path, int size, int create);
CLUCFG_API int GetClusterDriveLetters(DriveLetterList* list, int flags);
CLUCFG_API void FreeClusterDriveLetters(DriveLetterList* list);
CLUCFG_API int GetClusterDriveLettersWithFixedBuffer(const char* env, char* buffer, int flags,
                                                     int size);
CLUCFG_API int GetTolmClusterGroupResources(const char* env, const char* type, char* group,
                                            int group_size, char*** names);
CLUCFG_API void FreeTolmClusterGroupResources(char** names);
CLUCFG_API int GetTolmClusterGroupResourceTypes(ResourceTypeList* list);
CLUCFG_API void FreeTolmClusterGroupResourceTypes(ResourceTypeList* list);
CLUCFG_API const char* TolmReturnValueToString(int code);

// The overall bound of an on-line or off-line wait, in ms: the setting
// CLUCFG_WAIT_LIMIT (seconds), 600 s when unset or not a number of 1 to
// 86400.
DWORD clucfg_wait_limit_ms();
// The pause between two state reads of a wait (500 ms; tests shorten it).
void clucfg_set_poll_ms(DWORD ms);
#ifdef __cplusplus
#include <string>
// Where a test puts the local directory that stands for a node's admin
// share UNC (Wine reaches no other computer's shares).
void clucfg_set_admin_path_hook(void (*hook)(const char* unc, std::string* local));
#endif
