# Number, string and path helpers.
set(AL1_STR_SOURCES
  al_escape.cpp
  al_strutil.cpp
  al_record.cpp
  al_number.cpp
  al_round.cpp
  al_dformat.cpp
  al_path.cpp
  al_abort.cpp)
set(AL1_STR_WIN32_SOURCES
  al_filekey_win32.cpp
  al_proctimes_win32.cpp
  al_abort_quiet_win32.cpp)
set(AL1_STR_POSIX_SOURCES
  al_filekey_posix.cpp
  al_proctimes_posix.cpp
  al_abort_quiet_posix.cpp)
