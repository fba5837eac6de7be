# Events and the event configuration; the message pipe, the crash reports
# and the Windows utilities.
list(APPEND AL1_SOURCES
  al_event.cpp
  al_evconf.cpp
  al_msgpipe.cpp
  al_mtlog.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_event_win32.cpp
  al_msgpipe_win32.cpp
  al_stacktrace_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_event_posix.cpp)
list(APPEND AL1_WIN32_LIBS advapi32)
