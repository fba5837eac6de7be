# The date-time field's portable text helpers, over the client's date-entry
# conversion, and the date texts of the user's locale (Windows).
list(APPEND TS_SOURCES ts_datetext.cpp ts_datetime.cpp)
list(APPEND TS_WIN32_SOURCES ts_datenames_win32.cpp)
