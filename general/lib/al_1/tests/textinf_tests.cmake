# Tests of the language text files.
qor_add_gtest(NAME al_textinf_test SOURCES al_textinf_test.cpp LIBS al_1)
file(GLOB textinf_seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/textinf/*)
qor_add_fuzzer(NAME fuzz_textinf SOURCES fuzz_textinf.cpp LIBS al_1 SEEDS ${textinf_seeds})
