// The external messaging client object: one server process passes a
// request to another process of the session through the client. A
// ChangeObject on the object becomes an extended event of type
// DsNyloRequestEvent for the process and object the request names, with the
// request's other attributes. At most one such object exists in the client
// at a time. GUI thread only.
#pragma once

#include <cstdint>

struct DmProcessEntry;
struct DmObjectEntry;
struct DmObjectClassRec;

// Create procedure (the class table's DmCreateYloClient): refused with a
// report while another client object exists.
int DmCreateYLOClient(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
// Change procedure: the forward, flushed.
int DmChangeYloClientProc(DmProcessEntry* process, DmObjectEntry* entry);
// Destroy procedure: frees the slot when ENTRY holds it.
void DmDestroyYloClientProc(DmObjectEntry* entry);
// The client object in the slot, or null.
DmObjectEntry* DmYloClient();
// Sets the class procedures.
void DmInstallYloClientProcs();
