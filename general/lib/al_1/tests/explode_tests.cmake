# Tests of the file-name explode.
qor_add_gtest(NAME al_explode_test SOURCES al_explode_test.cpp LIBS al_1)
qor_add_fuzzer(NAME fuzz_explode SOURCES fuzz_explode.cpp LIBS al_1
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/explode.txt)
