# Memory allocator, memory ids, the memory report and the multi-thread lock.
set(AL1_ALLOC_SOURCES al_alloc.cpp al_mhelp.cpp al_sbrk.cpp al_mt.cpp mt_wrappers_alloc.cpp)
set(AL1_ALLOC_WIN32_SOURCES al_sbrk_win32.cpp)
set(AL1_ALLOC_POSIX_SOURCES al_sbrk_posix.cpp)
