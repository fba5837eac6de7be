# Reading requests, sending replies, events and signals, and their traces.
qor_add_gtest(NAME ds_proto_test
              SOURCES ds_send_test.cpp ds_request_test.cpp ds_trace_proto_test.cpp proto_fixture.cpp
              LIBS ds_1)

set(request_seeds ${CMAKE_CURRENT_SOURCE_DIR}/request_seeds)
qor_add_fuzzer(NAME fuzz_request SOURCES fuzz_request.cpp LIBS ds_1
               SEEDS ${request_seeds}/create.bin ${request_seeds}/template.bin
                     ${request_seeds}/garbage.bin ${request_seeds}/smuggled.bin
                     ${request_seeds}/smuggled_array.bin ${request_seeds}/budget.bin
                     ${request_seeds}/unknown_ids.bin ${request_seeds}/menu_password.bin
                     ${request_seeds}/unknown_id_string.bin ${request_seeds}/negative_count.bin
                     ${request_seeds}/duplicate.bin)
qor_add_benchmark(NAME bench_request SOURCES bench_request.cpp LIBS ds_1)

# The client's codec against the fake shell's command-line codec.
if(QOR_BUILD STREQUAL "native")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  qor_add_gtest(NAME ds_peer_test SOURCES ds_peer_test.cpp proto_fixture.cpp LIBS ds_1
                LABELS peer)
  target_compile_definitions(ds_peer_test PRIVATE QOR_PYTHON="${Python3_EXECUTABLE}"
                             QOR_PEER_DIR="${CMAKE_SOURCE_DIR}/tests/peers")
endif()
