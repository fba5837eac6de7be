# The list item pairs and list rows (both builds), fuzzed natively.
qor_add_gtest(NAME ts_listitems_test SOURCES ts_listitems_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_listitems SOURCES fuzz_ts_listitems.cpp LIBS ts)
ts_with_converters(ts_listitems_test)
