# The toolkit object and its flat binding, the event sources and the thread
# synchronizer, the interfaces of the widgets and views behind it, and the
# drawing primitives.
list(APPEND TS_SOURCES ts_toolkit.cpp ts_toolkit_display.cpp ts_toolkit_views.cpp ts_views.cpp
     ts_eventsrc.cpp ts_binding.cpp)
list(APPEND TS_WIN32_SOURCES ts_toolkit_win32.cpp ts_eventsrc_win32.cpp ts_draw_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_toolkit_posix.cpp ts_eventsrc_posix.cpp)
