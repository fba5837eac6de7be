# Time zones, the porting set and the message variables.
list(APPEND AL1_SOURCES al_tzcore.cpp al_tz.cpp al_pscheck.cpp al_msgvar.cpp al_logclock.cpp)
list(APPEND AL1_WIN32_SOURCES al_tz_win32.cpp al_porting_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_tz_posix.cpp al_porting_posix.cpp)
