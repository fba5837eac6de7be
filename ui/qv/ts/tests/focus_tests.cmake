# The focus traversal list over a window system whose focus moves (both
# builds).
qor_add_gtest(NAME ts_focus_test
              SOURCES ts_focus_test.cpp ts_focus_classes.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_focus_test)
