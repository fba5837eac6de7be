# The focus traversal list of page-mode shells and tab pages.
list(APPEND TS_SOURCES ts_focus.cpp)
