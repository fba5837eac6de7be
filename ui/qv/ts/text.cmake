# The text field on the edit windows the native window layer installs; its
# offset walk, value conversion, measurement and key tables are portable.
list(APPEND TS_SOURCES ts_text.cpp ts_textcalc.cpp)
