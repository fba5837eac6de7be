// The helpers' memory: the C library's, until the runtime allocator is here.
#include "al_str_mem.h"

#include <cstdlib>

void* al_str_mem_alloc(size_t size) { return std::malloc(size); }

void al_str_mem_free(void* block) { std::free(block); }
