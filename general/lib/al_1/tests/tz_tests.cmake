# Tests of the time zones, the porting set and the message variables.
qor_add_gtest(NAME al_tz_test SOURCES al_tz_test.cpp LIBS al_1)
qor_add_gtest(NAME al_porting_test SOURCES al_porting_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "native")
  # The C library's own zone code over the system's zone files is the reference.
  qor_add_gtest(NAME al_tz_diff_test SOURCES al_tz_diff_test.cpp LIBS al_1)
endif()
qor_add_fuzzer(NAME fuzz_tzif SOURCES fuzz_tzif.cpp LIBS al_1
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/tzif/amsterdam.tzif
                     ${CMAKE_CURRENT_SOURCE_DIR}/seeds/tzif/lord_howe.tzif
                     ${CMAKE_CURRENT_SOURCE_DIR}/seeds/tzif/rule.txt
                     ${CMAKE_CURRENT_SOURCE_DIR}/seeds/tzif/rule2.txt)
qor_add_benchmark(NAME bench_tz SOURCES bench_tz.cpp LIBS al_1)
