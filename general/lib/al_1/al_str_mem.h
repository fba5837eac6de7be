// Memory of the number, string and path helpers. Until the runtime's
// allocator is linked in, these sit on the C library; they are the one
// place to switch.
#pragma once

#include <cstddef>

void* al_str_mem_alloc(size_t size);
void al_str_mem_free(void* block);
