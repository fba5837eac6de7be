# The application objects: the file object's paths, modes and dialog
# results, the launcher's command lines, the help object and its command
# table, the clipboard object with its picture rows; the platform's values,
# help engines and clipboard in a file of each build; the OLE objects' base
# and the automation object over the native layer they ask for.
list(APPEND TS_SOURCES ts_fileobj.cpp ts_applet.cpp ts_appletobj.cpp ts_help.cpp ts_helpobj.cpp ts_clippic.cpp
     ts_clipobj.cpp ts_fileobject.cpp ts_oleobj.cpp ts_olecontents.cpp)
list(APPEND TS_WIN32_SOURCES ts_appobj_win32.cpp ts_applet_win32.cpp ts_clipobj_win32.cpp ts_fileobj_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_appobj_posix.cpp ts_applet_posix.cpp ts_clipobj_posix.cpp ts_fileobj_posix.cpp)
