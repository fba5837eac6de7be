# The date and time text helpers (both builds) and their fuzz target.
qor_add_gtest(NAME ts_datetext_test SOURCES ts_datetext_test.cpp LIBS ts)
ts_with_converters(ts_datetext_test)
qor_add_fuzzer(NAME fuzz_ts_datetext SOURCES fuzz_ts_datetext.cpp LIBS ts)
