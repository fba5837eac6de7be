# The form's control widgets (push button, list box, status bar) on the
# control windows the native window layer installs; the list item pairs and
# list rows are portable.
list(APPEND TS_SOURCES ts_combobox.cpp ts_controls.cpp ts_listbox.cpp ts_listitems.cpp ts_pushbutton.cpp
     ts_statusbar.cpp)
# The tree data and the tree's item model (portable); the tree widget.
list(APPEND TS_SOURCES ts_treedata.cpp ts_tree.cpp)
