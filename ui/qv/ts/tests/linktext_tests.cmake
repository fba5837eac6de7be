# The record-link text (both builds).
qor_add_gtest(NAME ts_linktext_test SOURCES ts_linktext_test.cpp LIBS ts)
ts_with_converters(ts_linktext_test)
