# Quarks, the error stream, converters and the database.
qor_add_gtest(NAME ts_base_test
              SOURCES ts_quark_test.cpp ts_error_test.cpp ts_resource_test.cpp ts_capture.cpp
              LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_convert SOURCES fuzz_ts_convert.cpp LIBS ts)
ts_with_converters(ts_base_test)
qor_add_benchmark(NAME bench_ts_quark SOURCES bench_ts_quark.cpp LIBS ts)
