# The message box widget's normalisation and the small buttons' rules, on
# tables (both builds); the normalisation over any server values (native).
qor_add_gtest(NAME ts_buttons_test SOURCES ts_msgbox_test.cpp ts_buttons_test.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_buttons_test)
qor_add_fuzzer(NAME fuzz_ts_msgbox SOURCES fuzz_ts_msgbox.cpp LIBS ts)
