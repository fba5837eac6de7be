qor_add_gtest(NAME ds_langtext_test SOURCES ds_langtext_test.cpp LIBS ds_1)
