# The character-cell screen's model with a recording painter (both builds),
# and its two fuzz targets: the interpreter, and an operation stream with the
# dump into every buffer size.
qor_add_gtest(NAME ts_cells_test SOURCES ts_cells_test.cpp LIBS ts)
ts_with_converters(ts_cells_test)
qor_add_fuzzer(NAME fuzz_ts_writetext SOURCES fuzz_ts_writetext.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_cellops SOURCES fuzz_ts_cellops.cpp LIBS ts)
qor_add_benchmark(NAME bench_ts_cells SOURCES bench_ts_cells.cpp LIBS ts)
