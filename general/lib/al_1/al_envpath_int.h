// The platform half of the environment paths.
#pragma once

#include <cstddef>

// The directory separator of file names this system builds.
#ifdef _WIN32
constexpr char AL_DIR_SEP = '\\';
#else
constexpr char AL_DIR_SEP = '/';
#endif

// NAME from the environment's registry Environment key (user hive first,
// references expanded) into OUT; false when missing or where there is no
// registry.
bool al_envpath_registry_value(const char* name, char* out, std::size_t size);
// The environment's registry root as it is now into OUT; false when none.
bool al_envpath_registry_root(char* out, std::size_t size);
// The system's temporary directory into OUT; false when none.
bool al_envpath_system_tmp(char* out, std::size_t size);
// Sets NAME=VALUE in the process environment (an empty VALUE removes it).
int al_envpath_putenv(const char* name, const char* value);
// True when PATH is an existing directory.
bool al_envpath_is_dir(const char* path);
// Creates the directory PATH: 0, or -1 with errno set.
int al_envpath_mkdir(const char* path);
// The system's host name into OUT; false on failure.
bool al_envpath_hostname(char* out, std::size_t size);
// Switches the registry layer's hosted mode on, where there is one.
void al_envpath_set_hosted();
