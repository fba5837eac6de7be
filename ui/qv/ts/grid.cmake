# The grid widget over the grid kit's model, its blob readers, tables and
# resource converters (portable: the grid window is reached through
# TsGridWindows).
list(APPEND TS_SOURCES ts_grid.cpp)
