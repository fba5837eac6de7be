// The socket interface's headers: the same calls (getaddrinfo, getnameinfo,
// inet_pton, inet_ntop, gethostname) on both platforms, declared in
// different places.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
using SOCKET = int;
#endif
