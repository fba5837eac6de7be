# Tests of the language text files.
qor_add_gtest(NAME al_textinf_test SOURCES al_textinf_test.cpp LIBS al_1)
