# The connect's rules over memory streams.
qor_add_gtest(NAME ds_connect_test SOURCES ds_connect_test.cpp LIBS ds_1)
