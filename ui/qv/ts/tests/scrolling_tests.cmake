# The arithmetic of scrolling and tabs (both builds), and the fuzz target
# over the tab labels with state lists and the scroll steps (native).
qor_add_gtest(NAME ts_scrolling_test SOURCES ts_scrolling_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_scrolling SOURCES fuzz_ts_scrolling.cpp LIBS ts)
