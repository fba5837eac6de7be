# The message box widget's normalisation and the small buttons' rules
# (sizes, alignment, what a click leads to): portable, fuzzed natively.
list(APPEND TS_SOURCES ts_msgbox.cpp ts_msgbox_widget.cpp ts_buttons.cpp ts_checkbox.cpp
     ts_browsebutton.cpp ts_drawnbutton.cpp)
