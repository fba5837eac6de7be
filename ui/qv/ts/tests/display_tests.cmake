# The colour table, the display, the locale step and font requests,
# images and graphics contexts over a fake screen (both builds).
qor_add_gtest(NAME ts_display_test
              SOURCES ts_display_test.cpp ts_fontset_test.cpp ts_image_test.cpp ts_gc_test.cpp
                      ts_capture.cpp
              LIBS ts)
ts_with_converters(ts_display_test)

# The same on the real screen, with the client's cursor resources linked.
if(QOR_BUILD STREQUAL "win32")
  enable_language(RC)
  qor_add_gtest(NAME ts_gdi_test GUI
                SOURCES ts_gdi_test.cpp ts_capture.cpp ${CMAKE_SOURCE_DIR}/ui/qv/ts/ts_cursors.rc
                LIBS ts)
  ts_with_converters(ts_gdi_test)
endif()

qor_add_fuzzer(NAME fuzz_ts_image SOURCES fuzz_ts_image.cpp LIBS ts)
qor_add_benchmark(NAME bench_ts_color SOURCES bench_ts_color.cpp LIBS ts)
# The locale step with the real character-set layer (a process of its own:
# the layer reads its locale file once).
qor_add_gtest(NAME ts_locale_test SOURCES ts_locale_test.cpp ts_capture.cpp LIBS ts)
ts_with_converters(ts_locale_test)
