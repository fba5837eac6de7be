# Tests of XCS strings and locales, the text mode, the code-page table and
# the version banner.
qor_add_gtest(NAME xcs_string_test SOURCES xcs_string_test.cpp xcs_error_test.cpp xcs_test_util.cpp LIBS mb)
