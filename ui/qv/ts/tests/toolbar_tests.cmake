# The tool bar's lists and state entries (both builds) and their fuzz
# target (native).
qor_add_gtest(NAME ts_toollist_test SOURCES ts_toollist_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_toollist SOURCES fuzz_ts_toollist.cpp LIBS ts)
# The tool bar widget over a recording window layer (both builds).
qor_add_gtest(NAME ts_toolbar_test
              SOURCES ts_toolbar_test.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_toolbar_test)
