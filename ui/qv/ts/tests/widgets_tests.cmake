# The first widget classes and their layout arithmetic over the recording
# window system, with the portable half of the widget test harness (both
# builds).
qor_add_gtest(NAME ts_widgets_test
              SOURCES ts_widgets_test.cpp ts_harness.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_widgets_test)
# The command strings and the main widget (both builds), and the fuzz
# target over the command strings (native).
qor_add_gtest(NAME ts_mwidget_test
              SOURCES ts_mwidget_test.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_mwidget_test)
qor_add_fuzzer(NAME fuzz_ts_cmdstrings SOURCES fuzz_ts_cmdstrings.cpp LIBS ts)
# The shells and the main frame over the recording windows (both builds).
qor_add_gtest(NAME ts_shell_test
              SOURCES ts_shell_test.cpp ts_harness.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_shell_test)
