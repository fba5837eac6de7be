# Memory allocator, memory ids, the memory report and the multi-thread lock.
list(APPEND AL1_SOURCES al_alloc.cpp al_alloc_index.cpp al_amt.cpp al_mem.cpp al_mhelp.cpp al_sbrk.cpp al_mt.cpp mt_wrappers_alloc.cpp)
list(APPEND AL1_WIN32_SOURCES al_sbrk_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_sbrk_posix.cpp)
