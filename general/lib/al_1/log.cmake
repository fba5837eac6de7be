# Message reporter, log files, record locks and error texts.
list(APPEND AL1_SOURCES
  al_log.cpp
  al_logrec.cpp
  al_logevent.cpp
  al_loghook.cpp
  al_logenv.cpp
  al_lock.cpp
  al_errtext.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_logsys_win32.cpp
  al_loghook_win32.cpp
  al_lock_win32.cpp
  al_errtext_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_logsys_posix.cpp
  al_loghook_posix.cpp
  al_lock_posix.cpp
  al_errtext_posix.cpp)
