# The tool bar's lists and state entries (both builds) and their fuzz
# target (native).
qor_add_gtest(NAME ts_toollist_test SOURCES ts_toollist_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_toollist SOURCES fuzz_ts_toollist.cpp LIBS ts)
