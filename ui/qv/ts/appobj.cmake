# The application objects: the file object's paths, modes and dialog
# results, the launcher's command lines, the help object and its command
# table, and the clipboard's picture rows; the platform's values and help
# engines in a file of each build.
list(APPEND TS_SOURCES ts_fileobj.cpp ts_applet.cpp ts_help.cpp ts_helpobj.cpp ts_clippic.cpp)
list(APPEND TS_WIN32_SOURCES ts_appobj_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_appobj_posix.cpp)
