# The form's control widgets (push button, list box, status bar) on the control windows
# the native window layer installs.
list(APPEND TS_SOURCES ts_controls.cpp ts_listbox.cpp ts_listitems.cpp ts_pushbutton.cpp)
