// The server process table: one DmProcessEntry per process of the shell,
// each with its object table; the CreateProcess, ChangeProcess (timers) and
// DestroyProcess requests. GUI thread only.
#pragma once

#include <cstdint>

#include "ds_lhash.h"

constexpr int DM_PROCESS_BUCKETS = 29;
constexpr int DM_PROCESS_NAME = 16;  // characters kept of a process name

struct DmProcessEntry {
  DsHashLinks links;    // the process id is the key
  DsHashTable objects;  // DmObjectRef records by object id
  char name[DM_PROCESS_NAME + 1];
};

// Creates the process table (once; 1 when it exists). Closing it frees
// every entry still present with its objects and timers.
int DmOpenProcessTable();
void DmCloseProcessTable();
DsHashTable* DmProcessTable();

// The entry of PROCESS, or null (no report).
DmProcessEntry* DmFindProcess(std::int32_t process);
// Sets ENTRY up for PROCESS with at most 16 characters of NAME (null:
// empty), creates its object table and puts it into the process table. 1,
// or 0 when memory is short (ENTRY is then in no table).
int DmInitProcessEntry(std::int32_t process, const char* name, DmProcessEntry* entry);
// Allocates and sets up an entry; null when memory is short.
DmProcessEntry* DmNewProcessEntry(std::int32_t process, const char* name);
// Removes PROCESS: its object table (every reference released), its entry
// and its timers. An unknown process is reported at severity 4.
void DmDestroyProcessEntry(std::int32_t process);

// Request handlers (process and object of the request).
void DmCreateProcess(std::int32_t process, std::int32_t object);
void DmChangeProcess(std::int32_t process, std::int32_t object);
void DmDestroyProcess(std::int32_t process, std::int32_t object);
