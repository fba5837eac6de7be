// qcluster.dll: the failover-cluster layer the cluster registration
// library works on. It offers what that library needs of a cluster: the
// cluster of this computer, its nodes, groups, resources and resource
// types, their states and changes, resource controls (type, private
// properties as property lists, a disk's storage data) and enumerations.
// Names are UTF-16; results are Windows error codes (0 success) unless
// said otherwise; handles are closed with QcClose.
//
// This layer holds its cluster in a scenario file named by the setting
// QCLUSTER_SCENARIO (no setting or no file: there is no cluster here). A
// scenario is a UTF-8 text of tab-separated lines:
//   cluster  NAME
//   node     NAME  STATE
//   group    NAME  STATE  OWNER-NODE
//   resource NAME  TYPE  GROUP  STATE  OWNER-NODE
//   prop     RESOURCE  NAME  VALUE          a text private property
//   partition RESOURCE  DEVICE              the storage data of a disk
//   available SIGNATURE  DEVICE             a disk not yet a resource
//   dependency RESOURCE  ON-RESOURCE
//   type     NAME  DISPLAY  DLL  LOOKS-ALIVE  IS-ALIVE
//   answer   CALL  NAME  CODE  TIMES        CALL (e.g. OfflineResource) on
//            NAME ("*" any) answers CODE, TIMES times (0: always); for
//            EnumItem, 234 asks for 100 characters more than the name has
//   pending  NAME  POLLS  END               state changes of NAME answer
//            997; the state is pending for POLLS state reads (-1: for
//            ever), then the target (END "ok") or failed (END "failed")
//   raw      CONTROL  NAME  HEX             a control answers these bytes
// Every change is written back to the file; every call is appended to
// the journal named by QCLUSTER_JOURNAL as one line: the call, its
// arguments and "= result", tab-separated.
#pragma once

#include <windows.h>

#ifdef QCLUSTER_BUILD
#define QCLUSTER_API extern "C" __declspec(dllexport)
#else
#define QCLUSTER_API extern "C" __declspec(dllimport)
#endif

typedef struct QcObject* QCHANDLE;

enum {
  // Resource states
  QC_RES_ONLINE = 2, QC_RES_OFFLINE = 3, QC_RES_FAILED = 4,
  QC_RES_ONLINE_PENDING = 129, QC_RES_OFFLINE_PENDING = 130,
  // Group states
  QC_GROUP_ONLINE = 0, QC_GROUP_OFFLINE = 1, QC_GROUP_FAILED = 2, QC_GROUP_PENDING = 4,
  // Node states
  QC_NODE_UP = 0, QC_NODE_DOWN = 1, QC_NODE_PAUSED = 2, QC_NODE_JOINING = 3,
  // Enumeration kinds
  QC_ENUM_NODE = 1, QC_ENUM_GROUP = 2, QC_ENUM_RESOURCE = 4, QC_ENUM_TYPE = 8,
  // Resource controls
  QC_CTL_GET_TYPE = 1,           // out: the type name (UTF-16, terminated)
  QC_CTL_GET_PRIVATE_PROPS = 2,  // out: property list
  QC_CTL_SET_PRIVATE_PROPS = 3,  // in: property list; 5024 when the resource is on-line
  QC_CTL_GET_STORAGE = 4,        // out: storage data of a disk
  // Resource-type controls
  QC_CTL_TYPE_AVAILABLE_DISKS = 5,  // out: storage data of the disks not yet resources
};

// The cluster of this computer (NAME null) or of NAME; null with the
// error as the last error.
QCLUSTER_API QCHANDLE QcOpenCluster(const WCHAR* name);
QCLUSTER_API BOOL QcClose(QCHANDLE handle);

// Enumerations: a snapshot of the objects at opening. Items answer 0,
// 234 with *CHARS the needed length (without terminator) when NAME
// (*CHARS characters) is too small, 259 past the end.
QCLUSTER_API QCHANDLE QcOpenEnum(QCHANDLE cluster, DWORD kinds);
QCLUSTER_API QCHANDLE QcOpenGroupEnum(QCHANDLE group);                   // its resources
QCLUSTER_API QCHANDLE QcOpenTypeEnum(QCHANDLE cluster, const WCHAR* type);  // resources of TYPE
QCLUSTER_API DWORD QcEnumCount(QCHANDLE e);
QCLUSTER_API DWORD QcEnumItem(QCHANDLE e, DWORD index, DWORD* kind, WCHAR* name, DWORD* chars);

// Nodes: the state, or (DWORD)-1 with the last error.
QCLUSTER_API QCHANDLE QcOpenNode(QCHANDLE cluster, const WCHAR* name);
QCLUSTER_API DWORD QcNodeState(QCHANDLE node);

// Groups. QcCreateGroup opens a group of that name when there is one.
QCLUSTER_API QCHANDLE QcCreateGroup(QCHANDLE cluster, const WCHAR* name);
QCLUSTER_API QCHANDLE QcOpenGroup(QCHANDLE cluster, const WCHAR* name);
QCLUSTER_API DWORD QcDeleteGroup(QCHANDLE group);
QCLUSTER_API DWORD QcRenameGroup(QCHANDLE group, const WCHAR* name);
QCLUSTER_API DWORD QcOnlineGroup(QCHANDLE group);
QCLUSTER_API DWORD QcOfflineGroup(QCHANDLE group);
// The state (or (DWORD)-1) and the owner node into NODE (*CHARS, may be null).
QCLUSTER_API DWORD QcGroupState(QCHANDLE group, WCHAR* node, DWORD* chars);

// Resources.
QCLUSTER_API QCHANDLE QcCreateResource(QCHANDLE group, const WCHAR* name, const WCHAR* type,
                                       DWORD flags);
QCLUSTER_API QCHANDLE QcOpenResource(QCHANDLE cluster, const WCHAR* name);
QCLUSTER_API DWORD QcDeleteResource(QCHANDLE resource);
QCLUSTER_API DWORD QcRenameResource(QCHANDLE resource, const WCHAR* name);
QCLUSTER_API DWORD QcMoveResource(QCHANDLE resource, QCHANDLE group);
QCLUSTER_API DWORD QcAddDependency(QCHANDLE resource, QCHANDLE depends_on);
QCLUSTER_API DWORD QcOnlineResource(QCHANDLE resource);
QCLUSTER_API DWORD QcOfflineResource(QCHANDLE resource);
// The state (or (DWORD)-1), the owner node and the group (each may be null).
QCLUSTER_API DWORD QcResourceState(QCHANDLE resource, WCHAR* node, DWORD* node_chars,
                                   WCHAR* group, DWORD* group_chars);
// A control: 0 with *RETURNED bytes in OUT, or 234 with *RETURNED the
// bytes needed.
QCLUSTER_API DWORD QcResourceControl(QCHANDLE resource, DWORD code, const void* in, DWORD in_size,
                                     void* out, DWORD out_size, DWORD* returned);

// Resource types: creation answers 183 when the type exists, deletion 5078
// when it does not and 5068 while resources of it remain.
QCLUSTER_API DWORD QcCreateResourceType(QCHANDLE cluster, const WCHAR* name, const WCHAR* display,
                                        const WCHAR* dll, DWORD looks_alive_ms,
                                        DWORD is_alive_ms);
QCLUSTER_API DWORD QcDeleteResourceType(QCHANDLE cluster, const WCHAR* name);
QCLUSTER_API DWORD QcResourceTypeControl(QCHANDLE cluster, const WCHAR* type, DWORD code,
                                         const void* in, DWORD in_size, void* out,
                                         DWORD out_size, DWORD* returned);
