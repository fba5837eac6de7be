# Tests of the resource files.
qor_add_gtest(NAME al_resource_test SOURCES al_resource_test.cpp LIBS al_1)
