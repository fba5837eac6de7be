# The character-cell screen's model with a recording painter (both builds),
# and its two fuzz targets: the interpreter, and an operation stream with the
# dump into every buffer size.
qor_add_gtest(NAME ts_cells_test SOURCES ts_cells_test.cpp LIBS ts)
ts_with_converters(ts_cells_test)
qor_add_fuzzer(NAME fuzz_ts_writetext SOURCES fuzz_ts_writetext.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_cellops SOURCES fuzz_ts_cellops.cpp LIBS ts)
qor_add_benchmark(NAME bench_ts_cells SOURCES bench_ts_cells.cpp LIBS ts)
# The plain side of the character window's benchmark under Wine: the
# screens' runs painted with ExtTextOut into a plain window; run beside the
# client's path by tests/bench's bench_cwin_client.
if(QOR_BUILD STREQUAL "win32")
  add_executable(bench_ts_cells_gdi bench_ts_cells_gdi.cpp)
  target_link_libraries(bench_ts_cells_gdi PRIVATE ts gdi32 user32)
endif()
