# Tests of the protocol's containers.
qor_add_gtest(NAME ds_cont_test SOURCES ds_cont_test.cpp LIBS ds_1)
