# Floor "report": the message reporter, its log files and clock, record
# locks, the message variables, the reporter's hooks and the bound on
# identical reports. What it still takes from higher floors is listed in
# the allow section of tools/floors.txt.
list(APPEND AL1_SOURCES
  al_log.cpp al_logrec.cpp al_logevent.cpp al_loghook.cpp al_logenv.cpp al_lock.cpp al_record.cpp
  al_logclock.cpp al_msgvar.cpp al_logbound.cpp)
list(APPEND AL1_WIN32_SOURCES al_logsys_win32.cpp al_loghook_win32.cpp al_lock_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_logsys_posix.cpp al_loghook_posix.cpp al_lock_posix.cpp)
