# The record-link text of the control windows (portable).
list(APPEND TS_SOURCES ts_linktext.cpp)
