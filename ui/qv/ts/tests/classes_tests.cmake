# The class records against the expected class table, every class created,
# set and read (both builds).
qor_add_gtest(NAME ts_classes_test SOURCES ts_classes_test.cpp ts_capture.cpp LIBS ts)
ts_with_converters(ts_classes_test)
# Composites and constraint composites over the recording window system
# (both builds).
qor_add_gtest(NAME ts_composite_test
              SOURCES ts_composite_test.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_composite_test)
