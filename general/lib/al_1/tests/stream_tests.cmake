# Tests of: Buffered streams.
qor_add_gtest(NAME al_stream_test SOURCES al_stream_test.cpp al_stream_mem_test.cpp LIBS al_1)
qor_add_gtest(NAME al_stream_fd_test SOURCES al_stream_fd_test.cpp LIBS al_1)
if(TARGET al_stream_fd_test AND QOR_BUILD STREQUAL "win32")
  target_link_libraries(al_stream_fd_test PRIVATE ws2_32)
endif()
qor_add_fuzzer(NAME fuzz_stream_ops SOURCES fuzz_stream_ops.cpp LIBS al_1
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/stream/ops.bin)
qor_add_benchmark(NAME bench_stream_read SOURCES bench_stream_read.cpp LIBS al_1)
qor_add_gtest(NAME al_stream_path_test SOURCES al_stream_path_test.cpp LIBS al_1)
