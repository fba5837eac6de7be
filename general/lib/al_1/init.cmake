# Library start, the program's identity, time, sleeps, the emergency exit
# and signals; on Windows also the floating-point traps and the crash
# filter.
list(APPEND AL1_SOURCES
  al_init.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_init_win32.cpp
  al_crash_win32.cpp
  al_fpe_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_init_posix.cpp)
list(APPEND AL1_WIN32_LIBS ws2_32)
