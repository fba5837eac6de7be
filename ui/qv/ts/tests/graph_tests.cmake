# The graph widget with its series managers and axes over the chart kit's
# model, on the recording windows (both builds), and the fuzz target over
# its set-values calls with a drawing pass (native).
qor_add_gtest(NAME ts_graph_test
              SOURCES ts_graph_test.cpp ts_harness.cpp ts_widget_classes.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_graph_test)
qor_add_fuzzer(NAME fuzz_ts_graph SOURCES fuzz_ts_graph.cpp ts_widget_classes.cpp ts_capture.cpp
               LIBS ts)
