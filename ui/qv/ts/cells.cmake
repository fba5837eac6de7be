# The character-cell screen's model: the base grid (composition, comparison,
# runs, line codes, dump) and the character windows with their text
# interpreter. Portable; the window and its painter are the host's.
list(APPEND TS_SOURCES ts_cells.cpp ts_cwin.cpp ts_cellwidgets.cpp)
list(APPEND TS_WIN32_SOURCES ts_cellwidgets_win32.cpp)
list(APPEND TS_POSIX_SOURCES ts_cellwidgets_posix.cpp)
