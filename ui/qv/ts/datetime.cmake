# The date-time field's portable text helpers, over the client's date-entry
# conversion.
list(APPEND TS_SOURCES ts_datetext.cpp)
