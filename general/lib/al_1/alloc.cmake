# Memory allocator, memory ids, the memory report and the multi-thread lock.
set(AL1_ALLOC_SOURCES al_mt.cpp)
set(AL1_ALLOC_WIN32_SOURCES)
set(AL1_ALLOC_POSIX_SOURCES)
