# Event records and the widget record (its window reached through the
# window system the native window layer installs).
list(APPEND TS_SOURCES ts_event.cpp ts_widget.cpp)
list(APPEND TS_WIN32_SOURCES ts_event_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_event_posix.cpp)
