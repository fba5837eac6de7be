# The widget classes' behaviour: the shared parts and the pane and label,
# the frame, the row/column, the focus widget and drawing area, and their layout
# arithmetic (portable: the windows are reached through the window system).
list(APPEND TS_SOURCES ts_layout.cpp ts_label.cpp ts_rowcol.cpp ts_darea.cpp ts_cmdstrings.cpp
     ts_mwidget.cpp ts_frame.cpp ts_scrollwin.cpp ts_shell.cpp
     ts_mframe.cpp)
