# The header bar: a title bar of the main frame or of a pseudo window, on
# the header bar windows the native window layer installs.
list(APPEND TS_SOURCES ts_headerbar.cpp)
# The navigator widget over the navigator windows the native window layer
# installs.
list(APPEND TS_SOURCES ts_navigator.cpp)
