# The menus: the menu data engine (portable), the bar and popup menus, and
# the native menus of the platform.
list(APPEND TS_SOURCES ts_menudata.cpp ts_barmenu.cpp ts_mbutton.cpp ts_pseudowin.cpp)
list(APPEND TS_WIN32_SOURCES ts_menuwin_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_menuwin_posix.cpp)
