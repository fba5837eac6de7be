# The toolkit object, its event sources and its flat binding (both builds):
# the binding's names are checked against a list kept beside the tests,
# compiled into the test program.
set(ts_binding_names ${CMAKE_CURRENT_SOURCE_DIR}/ts_binding_names.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ts_binding_names})
file(READ ${ts_binding_names} ts_binding_names_text)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/binding/ts_binding_names.inc "R\"(${ts_binding_names_text})\"\n")
qor_add_gtest(NAME ts_toolkit_test
              SOURCES ts_toolkit_test.cpp ts_eventsrc_test.cpp ts_views_test.cpp ts_test_classes.cpp
                      ts_capture.cpp
              LIBS ts)
target_include_directories(ts_toolkit_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/binding)
ts_with_converters(ts_toolkit_test)

# The event sources on a real message loop, and the drawing primitives into
# device-independent bitmaps, under Wine.
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME ts_eventloop_test GUI SOURCES ts_eventloop_test.cpp LIBS ts)
  ts_with_converters(ts_eventloop_test)
endif()
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME ts_draw_test GUI SOURCES ts_draw_test.cpp ts_widget_classes.cpp LIBS ts)
  ts_with_converters(ts_draw_test)
endif()
