# Character classes and case tables, bidirectional reordering and the
# formatted escapes of UTF and XCS text.
list(APPEND MB_SOURCES xcs_ctype.cpp xcs_shift.cpp xcs_native.cpp xcs_bidi.cpp utf_format.cpp)
