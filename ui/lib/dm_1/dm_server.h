// The requests that concern the client as a whole: InitServer (the shell's
// first request, which exchanges start-up values), CloseServer,
// ChangeServer, GetServer, PrintAux and SendMessage, and the multiplexer
// that routes the five sub-object requests to the sub-object procedures of
// the parent object's class. GUI thread only.
#pragma once

#include <cstdint>

#include "dm_class.h"
#include "ts_types.h"

struct DmProcessEntry;
struct DmObjectEntry;

// What these requests need of the client program beyond DmClientServices.
// Members left null: an empty automation class name, the socket's own
// address, messages traced.
struct DmServerServices {
  // The client's automation class name, answered in the InitServer reply.
  const char* prog_id;
  // The client's own network address on the server connection as text
  // (IPv4 or IPv6 form); false when it cannot be taken. Null: the
  // address of the server streams' socket.
  bool (*own_address)(char* buffer, int size);
  // Shows TEXT for PROCESS with SEVERITY (1 message, 2 warning, 4 fatal
  // error, other error).
  void (*print_message)(std::int32_t process, int severity, const char* text);
};
void DmSetServerServices(const DmServerServices* services);

// The version below which a shell's port set counts as old.
constexpr const char* DM_OLD_PORT_SET = "6.2a.02";
// Compares two version texts: the leading numbers (the major versions) by
// value, the rest byte by byte. Agrees with the byte-wise comparison while
// both majors have one digit. <0, 0, >0.
int DmCompareVersions(const char* a, const char* b);

// The process entry InitServer made (null before).
DmProcessEntry* DmInitServerProcess();
// Forgets the init process entry and the defaults (the process table owns
// them); DmClose runs it.
void DmCloseServerState();

// Request handlers.
void DmInitServer(std::int32_t process, std::int32_t object);
void DmCloseServer(std::int32_t process, std::int32_t object);
void DmChangeServer(std::int32_t process, std::int32_t object);
void DmGetServer(std::int32_t process, std::int32_t object);
void DmPrintAux(std::int32_t process, std::int32_t object);
void DmSendMessage(std::int32_t process, std::int32_t object);
void DmCreateSubObject(std::int32_t process, std::int32_t object);
void DmChangeSubObject(std::int32_t process, std::int32_t object);
void DmGetSubObject(std::int32_t process, std::int32_t object);
void DmQuerySubObject(std::int32_t process, std::int32_t object);
void DmDestroySubObject(std::int32_t process, std::int32_t object);

// The argument builder of the sub-object procedures (menu items, speed-bar
// buttons): for each entry of ACCESS (attribute id and access bits, COUNT
// entries) that the current request carries and that the entry allows in
// MODE (0 create, 1 change, 2 and 3 get), the attribute's resource handler
// of the mode appends to ARGS (*ARG_COUNT used of CAPACITY) with its own
// release slot; modes above 3 do nothing. Slots are cleared before modes 0
// to 2; mode 3 reads the slots mode 2 filled, in the same order. Answers
// the number of slots used; the walk stops with a report when the
// arguments or slots run out.
int DmProcessSubObjectArgs(int mode, DmProcessEntry* process, DmObjectEntry* entry,
                           const std::uint32_t* access, int count, TsArg* args, int* arg_count,
                           int capacity, DmReleaseSlot* slots, int slot_count);
