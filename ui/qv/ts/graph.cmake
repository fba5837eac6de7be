# The graph widget over the chart kit, with its series managers and axes
# (portable: the chart window is reached through TsGraphWindows).
list(APPEND TS_SOURCES ts_graph.cpp ts_graphseriemanager.cpp)
