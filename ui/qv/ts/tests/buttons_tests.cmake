# The message box widget's normalisation and the small buttons' rules, on
# tables (both builds); the normalisation over any server values (native).
qor_add_gtest(NAME ts_buttons_test SOURCES ts_msgbox_test.cpp ts_buttons_test.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_buttons_test)
qor_add_fuzzer(NAME fuzz_ts_msgbox SOURCES fuzz_ts_msgbox.cpp LIBS ts)
# The check box and radio button widgets over a focus list (both builds).
qor_add_gtest(NAME ts_checkbox_test
              SOURCES ts_checkbox_test.cpp ts_widget_classes.cpp ts_harness.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_checkbox_test)
