# The menu data engine (both builds) and its fuzz target (native).
qor_add_gtest(NAME ts_menudata_test SOURCES ts_menudata_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_menudata SOURCES fuzz_ts_menudata.cpp LIBS ts)
