# Tests of the environment paths and variables.
qor_add_gtest(NAME al_envpath_test SOURCES al_envpath_test.cpp LIBS al_1)
