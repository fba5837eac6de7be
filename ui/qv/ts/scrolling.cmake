# Scrolling and tabs: the scroll bar's and track bar's value arithmetic,
# the slider's mirror table and layout, the scrolled window's decisions
# and the tab frame's labels and states (portable).
list(APPEND TS_SOURCES ts_scrollvalue.cpp ts_sliderlayout.cpp ts_scrolldecide.cpp ts_tablabels.cpp
     ts_scrollctl.cpp ts_scrollbar.cpp ts_tabframe.cpp ts_slider.cpp)
