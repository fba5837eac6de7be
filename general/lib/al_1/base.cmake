# Floor "base": the allocator and memory ids, the multi-thread lock, containers, number, string and
# path helpers, formatting, the debug trace, error texts, the emergency
# stop and exit, the embedded mode's flag and the platform clock (with the
# process times). Calls nothing above itself.
list(APPEND AL1_SOURCES
  al_alloc.cpp al_alloc_index.cpp al_amt.cpp al_mem.cpp al_mhelp.cpp al_sbrk.cpp mt_wrappers_alloc.cpp al_mt.cpp
  al_haid.cpp al_skiplist.cpp al_hash.cpp al_olist.cpp al_argls.cpp al_argquote.cpp al_lltoa.cpp al_crc32.cpp al_utf16.cpp
  al_memcursor.cpp
  al_format.cpp al_trace.cpp al_escape.cpp al_strutil.cpp al_number.cpp al_round.cpp al_dformat.cpp
  al_path.cpp al_abort.cpp al_errtext.cpp al_maskchars.cpp al_emergency.cpp al_modes.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_sbrk_win32.cpp al_filekey_win32.cpp al_proctimes_win32.cpp al_abort_quiet_win32.cpp
  al_errtext_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_sbrk_posix.cpp al_filekey_posix.cpp al_proctimes_posix.cpp al_abort_quiet_posix.cpp
  al_errtext_posix.cpp)
