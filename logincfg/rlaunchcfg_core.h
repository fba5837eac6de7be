// The portable rules of the login service's parameters: the record, its
// defaults, the port prefix of each service and which values a write
// stores. Where the values live (the registry) is rlaunchcfg_win32.cpp's
// business: it hands a reader and a writer in.
#pragma once

#include <cstdint>
#include <string>

struct TolmLoginParameters {
  std::int32_t RexecEnabled;
  std::int32_t TolmLoginEnabled;
  std::int32_t SSPIEnabled;
  std::int32_t NamedPipeEnabled;
  std::int32_t ListeningPort;
  std::int32_t NonInteractiveDesktopSize;
  std::int32_t SamlTolmLoginEnabled;
};

// The port value's prefix for the service utilities' id SVC_ID: "Rexec"
// for the logic service (1), "Asm" for the Application Service Manager (6),
// "" for any other.
const char* rlc_port_prefix(int svc_id);

// Reads a 32-bit value by name: true with *VALUE when it is stored.
using RlcRead = bool (*)(void* user, const char* name, std::int32_t* value);
// Stores a 32-bit value by name: true when written.
using RlcWrite = bool (*)(void* user, const char* name, std::int32_t value);

// Fills OUT for the service SVC_ID from READ, with the defaults for
// missing values.
void rlc_get(int svc_id, RlcRead read, void* user, TolmLoginParameters* out);
// Writes IN for the service SVC_ID through WRITE. 1 when every write was
// made, 0 when any failed (each write is tried all the same).
int rlc_set(int svc_id, const TolmLoginParameters& in, RlcWrite write, void* user);
