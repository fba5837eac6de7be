# Tests of the tenant files, states, listings, trust lists and the access
# check, over fixture trees in a temporary folder.
qor_add_gtest(NAME al_saas_test SOURCES al_saas_test.cpp LIBS al_1)
