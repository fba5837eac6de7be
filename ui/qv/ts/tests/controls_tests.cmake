# The list item pairs and list rows (both builds), fuzzed natively.
qor_add_gtest(NAME ts_listitems_test SOURCES ts_listitems_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_listitems SOURCES fuzz_ts_listitems.cpp LIBS ts)
ts_with_converters(ts_listitems_test)
# The tree data and the item model against a mirror of the native tree
# (both builds), fuzzed natively against the same mirror.
qor_add_gtest(NAME ts_treedata_test SOURCES ts_treedata_test.cpp ts_capture.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_treedata SOURCES fuzz_ts_treedata.cpp LIBS ts)
# The tree widget on a recording tree window over the recording window
# system (both builds).
qor_add_gtest(NAME ts_tree_test
              SOURCES ts_tree_test.cpp ts_harness.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_tree_test)
