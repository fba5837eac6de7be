# Floor "report": the message reporter and its log files, record locks,
# the reporter's hooks, the bound on identical reports and the events'
# destination mode that the mask switches. What it needs from higher
# floors (event delivery, the local time, the identity, the settings and
# the user environment) those floors install in it.
list(APPEND AL1_SOURCES
  al_log.cpp al_logrec.cpp al_loghook.cpp al_logenv.cpp al_lock.cpp al_record.cpp
  al_logbound.cpp)
list(APPEND AL1_WIN32_SOURCES al_logsys_win32.cpp al_loghook_win32.cpp al_lock_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_logsys_posix.cpp al_loghook_posix.cpp al_lock_posix.cpp)
