// Objects in shared memory: loaded objects (program objects, dictionaries,
// table definitions, character-set tables) kept in the data segment and
// found again by file identity, through one of two directories chosen by the
// mode word (al_shm.h, ShmGetType): node arrays (hash buckets by file name)
// or the shared directory service ("sds": pages of entries sorted by inode,
// one chain per package prefix and device).
//
// An entry holds while the modification time stored with it equals the
// file's. The records are shared with every process of the environment;
// their 32-bit layouts are fixed. Additions run under the main mutex, taken
// by the callers; readers take no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "al_stream.h"

// ---- where the directories live ----------------------------------------------------
// The segment the directories use: whether it is linked, the head kept in
// slot 1, and the flags record. The default host is the environment's
// shared memory; tests give a heap arena of their own.
struct ShmObjHost {
  bool (*linked)();
  void* (*get_objects)();
  void (*set_objects)(void* head);
  uint32_t* (*flags_record)();  // version word, then flags
};
void shm_obj_set_host(const ShmObjHost* host);  // null: back to the default
// The runtime's company count (0: no company numbers); until the user
// environment supplies it, 0.
void shm_obj_set_company_count(int (*count)());

// Memory for the directories (SIZE bytes in the data segment); without it
// nothing can be added. Set for the active form; ShmSetAlloc clears it.
using ShmAllocFn = void* (*)(size_t size, const char* tag);
void shm_obj_set_alloc(ShmAllocFn alloc);
void ShmSetAlloc();
bool ShmLoadPossible();

// ---- setting up ----------------------------------------------------------------------
// Adopts the directory of the active form (creating the node arrays' global
// record when slot 1 is empty): 0; -1 when the company use of this process
// and the shared memory differ, or nothing is linked.
int ShmInitGlobals();
// Node arrays: sizes the buckets from the size of srddtab. 0 or -1.
int ShmInitNodes(STREAM* srddtab);
int srddInitNodeArrays(long size);
// The version stamp of the active form's directory (0 without one).
uint32_t ShmGetVersion();

// ---- lookups --------------------------------------------------------------------------
// The object of NAME for the file of STREAM (its status filled from the
// stream when ST is empty), in CONTEXT (the first context without one);
// null when not found or stale.
void* ShmGetObject(const char* name, STREAM* stream, al_stat_t* st, const char* context);
void* ShmGetObjectByFN(const char* name, STREAM* stream, const char* context);
// As ShmGetObject, opening PATH for reading when *STREAM is null (the
// stream opened is handed back).
void* ShmOpenAndGetObject(const char* path, STREAM** stream, al_stat_t* st, const char* context);
void* ShmOpenAndGetObjectByFN(const char* path, STREAM** stream, const char* context);
// A character-set table by its path under the root.
void* ShmSearchXcsObject(const char* path, STREAM* stream, al_stat_t* st);

// ---- additions ------------------------------------------------------------------------
// 0 added, 2 or 3 already present, 1 replaced (sds with dynamic memory), <0
// failed.
int ShmAddOrReplaceObject(const char* name, void* object, const al_stat_t* st);
int ShmAddObject(const char* name, void* object, const al_stat_t* st);

// Node arrays.
int shmAddObjectToShm(const char* pacc, const char* short_name, const char* file_name, void* object,
                      const al_stat_t* st);
void* shmGetShmNode(const char* context, const char* file_name, const al_stat_t* st);
// The bucket of TEXT among COUNT buckets; the short-name index continues
// the package combination's hash with the short name.
uint32_t shm_obj_hash(const char* text, uint32_t count);
uint32_t shm_obj_hash2(const char* first, const char* then, uint32_t count);

// The directory service.
int sds_add(const char* name, const al_stat_t* st, void* object, const char* context);
int sds_change(const char* name, const al_stat_t* st, void* object, const char* context);
void* sds_search(const al_stat_t* st, const char* name, const char* context);

// Every object of the active form, directory by directory and context by
// context.
using ShmWalkFn = void (*)(void* user, const char* name, const char* context, void* object,
                           int kind);
void ShmWalkObjects(ShmWalkFn fn, void* user);

// Tools and internal-package objects, shared by every context.
bool ShmIsObjectTT(const char* name);

// ---- the flags record -------------------------------------------------------------------
// The company-number flag: 1, 0, or -1 when not linked.
int shm_compnr_flag();
// Sets (ON) or clears flag BITS under the main mutex: 0 when changed, -2
// when already so, -1 when not linked.
int shm_change_flags(uint32_t bits, bool on);
// Whether this process and the shared memory agree on company numbers.
bool shm_compnr_agrees();
