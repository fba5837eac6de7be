# Tests of the character classes, the bidirectional reordering and the
# formatted escapes.
qor_add_gtest(NAME xcs_ctype_test SOURCES xcs_ctype_test.cpp xcs_test_util.cpp LIBS mb)
qor_add_gtest(NAME xcs_bidi_test SOURCES xcs_bidi_test.cpp xcs_test_util.cpp LIBS mb)
qor_add_gtest(NAME utf_format_test SOURCES utf_format_test.cpp LIBS mb)

qor_add_fuzzer(NAME fuzz_xcs_shift SOURCES fuzz_xcs_shift.cpp LIBS mb)
qor_add_fuzzer(NAME fuzz_xcs_bidi SOURCES fuzz_xcs_bidi.cpp LIBS mb)
qor_add_fuzzer(NAME fuzz_utf_format SOURCES fuzz_utf_format.cpp LIBS mb)
qor_add_benchmark(NAME bench_xcs_bidi SOURCES bench_xcs_bidi.cpp LIBS mb)

if(QOR_BUILD STREQUAL "native")
  # The generator of xcs_iso_tables.inc, and the test that regenerates the
  # tables and checks them against the converter library.
  add_executable(xcs_iso_gen ../tools/xcs_iso_gen_main.cpp ../tools/xcs_iso_gen.cpp)
  target_link_libraries(xcs_iso_gen PRIVATE mb)
  qor_add_gtest(NAME xcs_iso_tables_test SOURCES xcs_iso_tables_test.cpp ../tools/xcs_iso_gen.cpp
                LIBS mb)
  target_include_directories(xcs_iso_tables_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..
                             ${CMAKE_CURRENT_SOURCE_DIR}/../tools)
  target_compile_definitions(xcs_iso_tables_test PRIVATE
    XCS_ISO_TABLES_FILE="${CMAKE_CURRENT_SOURCE_DIR}/../xcs_iso_tables.inc")
endif()
