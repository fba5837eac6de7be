// Window objects: the request handlers of CreateObject, ChangeObject,
// GetObject, QueryObject, DestroyObject and LinkObject, which find the
// process and the object and hand over to the class's procedure, and the
// procedures most widget classes share: create, change and get through the
// argument-list builder, the class-specific arguments added before the
// widget exists, and destroy. GUI thread only.
#pragma once

#include <cstdint>

#include "dm_class.h"

struct DmProcessEntry;
struct DmObjectEntry;

// Request handlers: the process id and the object id of the request.
void DmCreateWinObject(std::int32_t process, std::int32_t object);
void DmChangeWinObject(std::int32_t process, std::int32_t object);
void DmGetWinObject(std::int32_t process, std::int32_t object);
void DmQueryWinObject(std::int32_t process, std::int32_t object);
void DmDestroyWinObject(std::int32_t process, std::int32_t object);
void DmLinkWinObject(std::int32_t process, std::int32_t object);

// The shared class procedures.
int DmCreateWidgetProc(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
int DmChangeWidgetProc(DmProcessEntry* process, DmObjectEntry* entry);
int DmGetWidgetProc(DmProcessEntry* process, DmObjectEntry* entry);
void DmAddWidgetArgsProc(DmProcessEntry* process, DmObjectEntry* entry, TsArg* args, int* count,
                         int capacity);
void DmDestroyWidgetProc(DmObjectEntry* entry);

// Puts the shared procedures into the rows of the classes that use them,
// where a row has none of its own yet (once, at start).
void DmInstallWidgetProcs();

// An observer of the toolkit calls the shared procedures make: OPERATION
// is "create", "createShell", "setValues" or "getValues", with the
// argument list as passed (test tooling; null: none). Returns the one
// replaced.
using DmToolkitCallObserver = void (*)(const char* operation, const TsArg* args, int count);
DmToolkitCallObserver DmSetToolkitCallObserver(DmToolkitCallObserver observer);

// Argument capacities of the shared procedures: the class's resource count
// plus these, never below the fixed arrays' 32.
constexpr int DM_CREATE_EXTRA = 10;
constexpr int DM_CHANGE_EXTRA = 15;
constexpr int DM_FIXED_ARGS = 32;
