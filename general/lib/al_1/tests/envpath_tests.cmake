# Tests of the environment paths and variables.
qor_add_gtest(NAME al_envpath_test SOURCES al_envpath_test.cpp LIBS al_1)
qor_add_fuzzer(NAME fuzz_expand_vars SOURCES fuzz_expand_vars.cpp LIBS al_1
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/expand.txt)
