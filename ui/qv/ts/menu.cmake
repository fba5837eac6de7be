# The menus: the menu data engine (portable) and the bar and popup menus on
# the menu windows the native window layer installs.
list(APPEND TS_SOURCES ts_menudata.cpp)
