# Objects, callbacks, values, destroy and geometry, with small test classes.
qor_add_gtest(NAME ts_object_test
              SOURCES ts_test_classes.cpp ts_object_test.cpp ts_values_test.cpp
                      ts_destroy_test.cpp ts_geometry_test.cpp ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_object_test)
