# Tests of the number, string and path helpers.
qor_add_gtest(NAME al_str_test SOURCES al_str_test.cpp LIBS al_1)
qor_add_gtest(NAME al_number_test SOURCES al_number_test.cpp al_round_test.cpp LIBS al_1)
qor_add_gtest(NAME al_path_test SOURCES al_path_test.cpp LIBS al_1)
qor_add_gtest(NAME al_system_test SOURCES al_system_test.cpp LIBS al_1)
# Command-line quoting; the Windows build also splits with the system's own reader.
qor_add_gtest(NAME al_argquote_test SOURCES al_argquote_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "win32")
  target_link_libraries(al_argquote_test PRIVATE shell32)
endif()

set(strutil_seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
qor_add_fuzzer(NAME fuzz_str_unescape SOURCES fuzz_str_unescape.cpp LIBS al_1
               SEEDS ${strutil_seeds}/escapes.txt)
qor_add_fuzzer(NAME fuzz_str_to_double SOURCES fuzz_str_to_double.cpp LIBS al_1
               SEEDS ${strutil_seeds}/number.txt)
qor_add_fuzzer(NAME fuzz_optimize_path SOURCES fuzz_optimize_path.cpp LIBS al_1
               SEEDS ${strutil_seeds}/path.txt)
qor_add_fuzzer(NAME fuzz_rec_find SOURCES fuzz_rec_find.cpp LIBS al_1
               SEEDS ${strutil_seeds}/records.bin)
