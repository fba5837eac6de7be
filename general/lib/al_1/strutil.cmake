# Number, string and path helpers, the formatting helpers and the debug
# trace.
list(APPEND AL1_SOURCES
  al_format.cpp
  al_trace.cpp
  al_escape.cpp
  al_strutil.cpp
  al_record.cpp
  al_number.cpp
  al_round.cpp
  al_dformat.cpp
  al_path.cpp
  al_abort.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_filekey_win32.cpp
  al_proctimes_win32.cpp
  al_abort_quiet_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_filekey_posix.cpp
  al_proctimes_posix.cpp
  al_abort_quiet_posix.cpp)
