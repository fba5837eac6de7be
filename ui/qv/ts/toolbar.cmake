# The tool bar: its lists, their validation and the button state entries
# (portable).
list(APPEND TS_SOURCES ts_toollist.cpp ts_toolbar.cpp)
