# The application objects' portable logic: the file object's paths, modes
# and dialog results, the launcher's command lines, the help commands and
# the clipboard's picture rows.
list(APPEND TS_SOURCES ts_fileobj.cpp ts_applet.cpp ts_help.cpp ts_clippic.cpp)
