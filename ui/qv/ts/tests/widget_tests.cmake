# Event records, key classification and the widget record over a window
# system of the test's own (both builds).
qor_add_gtest(NAME ts_widget_test
              SOURCES ts_widget_test.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_widget_test)
