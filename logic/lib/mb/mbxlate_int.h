// The platform side of the converter library binding.
#pragma once

#include <cstddef>

// Loads the library "Mbxlate" with the loader's FLAGS; null on failure with
// the reason in ERROR.
void* mbxlate_platform_load(int flags, char* error, std::size_t size);
// The address of NAME in the library; null when missing, with "Load of
// function symbol failed '%s'. %s" in ERROR.
void* mbxlate_platform_lookup(void* handle, const char* name, char* error, std::size_t size);
void mbxlate_platform_free(void* handle);
