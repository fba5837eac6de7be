# The graphics window and its graphic parts: the part base and list, the
# group part and the shapes, the embedded-object site over the native
# layer's item (ts_olesite.h), the window's lists, grouping, searches and
# drawing pass, portable over a canvas; the polygon region and the window
# canvas are the platform's.
list(APPEND TS_SOURCES ts_gpart.cpp ts_gpart_text.cpp ts_gpart_ole.cpp ts_gpolygon.cpp ts_gwin.cpp)
list(APPEND TS_WIN32_SOURCES ts_gpart_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_gpart_posix.cpp)
