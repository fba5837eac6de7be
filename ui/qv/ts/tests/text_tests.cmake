# The text field's arithmetic and the field over a recording edit window
# (both builds).
qor_add_gtest(NAME ts_text_test
              SOURCES ts_text_test.cpp ts_widget_classes.cpp ts_harness.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_text_test)
# The arithmetic over any content (native).
qor_add_fuzzer(NAME fuzz_ts_textcalc SOURCES fuzz_ts_textcalc.cpp LIBS ts)
