# Tests of the containers and small helpers.
qor_add_gtest(NAME al_haid_test SOURCES al_haid_test.cpp LIBS al_1)
