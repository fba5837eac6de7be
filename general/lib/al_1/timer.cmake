# Clocks, polled timers and the select registry.
list(APPEND AL1_SOURCES al_timer.cpp al_selct.cpp)
list(APPEND AL1_WIN32_SOURCES al_timer_win32.cpp al_selct_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_timer_posix.cpp al_selct_posix.cpp)
list(APPEND AL1_WIN32_LIBS ws2_32)
