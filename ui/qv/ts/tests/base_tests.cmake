# Quarks, the error stream, converters and the database.
qor_add_gtest(NAME ts_base_test
              SOURCES ts_quark_test.cpp ts_error_test.cpp ts_resource_test.cpp ts_capture.cpp
              LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_convert SOURCES fuzz_ts_convert.cpp LIBS ts)
ts_with_converters(ts_base_test)
qor_add_benchmark(NAME bench_ts_quark SOURCES bench_ts_quark.cpp LIBS ts)

# The name header is made from the name list: the two must agree.
if(QOR_BUILD STREQUAL "native")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(ts_dir ${CMAKE_SOURCE_DIR}/ui/qv/ts)
  add_test(NAME ts_names_current
           COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DDIR=${ts_dir}
                   -DOUT=${CMAKE_CURRENT_BINARY_DIR}/ts_names.h
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/check_names.cmake)
  set_tests_properties(ts_names_current PROPERTIES LABELS native)
endif()
