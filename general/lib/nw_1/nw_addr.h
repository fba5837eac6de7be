// Name resolution for the IPC layer: lookups with the process's default
// hints, a process-wide store of resolved address lists by host name (never
// cleared: a host resolved once keeps its addresses for the life of the
// process), the local host's canonical name, address texts and socket
// addresses, a host's address texts as a string vector, the reverse lookup
// and the comparison of hosts by their addresses.
//
// None of these report: failures give -1 (or null) and, where the caller
// passes a buffer, the system's error text.
#pragma once

#include <cstddef>

struct addrinfo;
struct sockaddr;
struct sockaddr_storage;

// The address-family mode (socket_ipv6_mode): 0 IPv4 only, -1 IPv6 only,
// any other value both. A listener without IPv6 sets it to 0 for the rest
// of the process.
int ipc_family_mode();
void ipc_set_family_mode(int mode);

// Canonical name, all addresses, configured families only; stream sockets,
// TCP; the family from the mode.
void ipc_default_hints(addrinfo* hints);

// Resolves HOST and SERVICE with HINTS (null: the default hints): the list
// (free with freeaddrinfo) or null, the system's error through ERROR_OUT.
addrinfo* ipc_getaddrinfo(const char* host, const char* service, const addrinfo* hints,
                          int* error_out);
// The store: the cached list of HOST, or null; adding keeps LIST for the
// life of the process (names over 1031 characters are not stored).
const addrinfo* findAddrInfoByHostname(const char* host);
void addAddrInfoByHostname(const char* host, addrinfo* list);
// The cached list, else a fresh lookup (default hints) that is then cached.
const addrinfo* ipc_getaddrinfo_cached(const char* host, int* error_out);

// The numeric text of an IPv4 or IPv6 address into BUFFER: 0, or -1.
int ipc_addr_text(char* buffer, const sockaddr* address, std::size_t size);
// Parses an IPv6 text, else an IPv4 text, into ADDRESS (zeroed first): 0,
// or -1 when it is neither.
int ipc_text_to_addr(const char* text, sockaddr_storage* address);
// The port of an IPv4 or IPv6 address; -1 for another family.
int ipc_addr_port(const sockaddr* address);

// String vectors: an allocated array of allocated strings ended by null.
void ipc_free_strings(char** vector);
// Appends a copy of TEXT (in memory id ID; 0 for the base group), keeping
// the null end; *COUNT is the number of strings. 0, or -1 when memory is
// short (the vector is unchanged).
int ipc_add_string(const char* text, char*** vector, long id, int* count);

// HOST's addresses as numeric texts appended to *VECTOR. *COUNT: on entry
// the most to add (0 or less: no limit), on return the vector's count. A
// numeric HOST becomes the only element (result 0); otherwise 1 when at
// least one address was added, -1 on failure with the error text.
int ipc_host_addresses(const char* service, const char* host, const addrinfo* hints, char*** vector,
                       int* count, char* error, std::size_t error_size);
// The host name of an address text: 1 found, 0 the lookup failed (error
// text set), -1 when TEXT is empty or not an address.
int ipc_addr_to_hostname(const char* text, char* host, std::size_t size, char* error,
                         std::size_t error_size);

// 0 when some address of A equals some address of B (same family, same 4
// or 16 bytes), else non-zero.
int ipc_compare_addrinfo(const addrinfo* a, const addrinfo* b);
// 0 when equal, else -1 or 1 by the first differing byte (unsigned); 1 for
// different or unknown families.
int ipc_compare_addr(const sockaddr* a, const sockaddr* b);
// 0 when the two hosts share an address (address texts are reverse-looked
// up first), else non-zero; -1 when a lookup failed (error text set).
int ipc_same_host(const char* a, const char* b, char* error, std::size_t error_size);
// 0 when HOST (default hints) shares an address with LIST.
int ipc_host_matches(const addrinfo* list, const char* host, char* error, std::size_t error_size);
// The canonical name of HOST into BUFFER (an empty HOST: this host's name
// from gethostname): 1, or -1 with the error text.
int ipc_get_canonical_hostname(const char* host, char* buffer, std::size_t size, char* error,
                               std::size_t error_size);

// The four stream procedures of the in-process driver channel.
using IpcIoRead = long (*)(void* handle, void* buffer, long size);
using IpcIoWrite = long (*)(void* handle, const void* data, long size);
using IpcIoClose = int (*)(void* handle);
using IpcIoError = int (*)(void* handle);
void ipc_set_io_callbacks(IpcIoRead read, IpcIoWrite write, IpcIoClose close, IpcIoError error);
bool ipc_io_callbacks_installed();

// A trace line on standard error when the trace mask has bit 0x4000000.
void ipc_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests count and steer lookups: the function behind ipc_getaddrinfo (null:
// the system's getaddrinfo).
using IpcLookupFn = int (*)(const char* host, const char* service, const addrinfo* hints,
                            addrinfo** result);
void ipc_seam_set_lookup(IpcLookupFn lookup);
