# Graphic parts over a recording canvas, and the polygon tests on one table
# (under Wine against the region as well).
qor_add_gtest(NAME ts_gpart_test SOURCES ts_gpart_test.cpp ts_capture.cpp LIBS ts)
ts_with_converters(ts_gpart_test)
# The graphics window's lists, searches and drawing passes.
qor_add_gtest(NAME ts_gwin_test SOURCES ts_gwin_test.cpp LIBS ts)
ts_with_converters(ts_gwin_test)
# An operation stream over one graphics window, its lists checked after
# every step.
qor_add_fuzzer(NAME fuzz_ts_gwin SOURCES fuzz_ts_gwin.cpp ts_capture.cpp LIBS ts)
# The embedded-object part over a recording item of the native layer.
qor_add_gtest(NAME ts_olesite_test SOURCES ts_olesite_test.cpp ts_capture.cpp LIBS ts)
ts_with_converters(ts_olesite_test)
