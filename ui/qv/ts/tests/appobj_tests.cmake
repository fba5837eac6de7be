# The application objects' portable logic (both builds), with the GIF codec
# to read pictures back.
qor_add_gtest(NAME ts_appobj_test SOURCES ts_appobj_test.cpp ts_capture.cpp LIBS ts ds_1)
ts_with_converters(ts_appobj_test)
# Path references, command lines, dialog results and pictures on any bytes.
qor_add_fuzzer(NAME fuzz_ts_appobj SOURCES fuzz_ts_appobj.cpp LIBS ts ds_1)
# The clipboard object on Wine's clipboard.
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME ts_clipobj_test GUI SOURCES ts_clipobj_test.cpp LIBS ts ds_1)
  ts_with_converters(ts_clipobj_test)
endif()
# The help object on Wine's HTML Help, with a small help file compiled by
# chmcmd (Debian's fp-utils) from help/.
if(QOR_BUILD STREQUAL "win32")
  find_program(QOR_CHMCMD chmcmd REQUIRED)
  set(help_dir ${CMAKE_CURRENT_BINARY_DIR}/help)
  add_custom_command(
    OUTPUT ${help_dir}/orders.chm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${help_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/help/orders.hhp
            ${CMAKE_CURRENT_SOURCE_DIR}/help/orders.htm ${help_dir}
    COMMAND ${QOR_CHMCMD} orders.hhp > chmcmd.log 2>&1
    WORKING_DIRECTORY ${help_dir}
    DEPENDS help/orders.hhp help/orders.htm
    COMMENT "Compiling the help object's test help file")
  add_custom_target(ts_helpobj_chm DEPENDS ${help_dir}/orders.chm)
  qor_add_gtest(NAME ts_helpobj_test GUI SOURCES ts_helpobj_test.cpp ts_capture.cpp LIBS ts)
  ts_with_converters(ts_helpobj_test)
  add_dependencies(ts_helpobj_test ts_helpobj_chm)
endif()
# The file object on Wine's file system and its dialogs.
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME ts_fileobject_test GUI SOURCES ts_fileobject_test.cpp LIBS ts)
  ts_with_converters(ts_fileobject_test)
endif()
# The file object's read benchmark under Wine (label bench): 64 KB "data"
# gets of a 50 MB file against a bare ReadFile loop.
if(QOR_BUILD STREQUAL "win32")
  add_executable(bench_ts_fileobject bench_ts_fileobject.cpp)
  target_link_libraries(bench_ts_fileobject PRIVATE ts)
  ts_with_converters(bench_ts_fileobject)
  add_test(NAME bench_ts_fileobject COMMAND bench_ts_fileobject 4 50)
  set_tests_properties(bench_ts_fileobject PROPERTIES LABELS "win32;bench" FIXTURES_REQUIRED wine
                       TIMEOUT 120)
endif()
# The application object on Wine's process start, shell and file
# associations, with the helper program it starts.
if(QOR_BUILD STREQUAL "win32")
  add_executable(ts_apphelper ts_apphelper.cpp)
  target_link_libraries(ts_apphelper PRIVATE shell32 user32)
  qor_add_gtest(NAME ts_applet_test GUI SOURCES ts_applet_test.cpp ts_capture.cpp LIBS ts)
  ts_with_converters(ts_applet_test)
  add_dependencies(ts_applet_test ts_apphelper)
  # The clipboard test holds the clipboard open from the helper too.
  add_dependencies(ts_clipobj_test ts_apphelper)
endif()
# The automation object's bridge over a recording native layer (both builds).
qor_add_gtest(NAME ts_oleobj_test SOURCES ts_oleobj_test.cpp LIBS ts)
ts_with_converters(ts_oleobj_test)
# The OLE server object's "CONTENTS" codec (both builds) and its fuzz target.
qor_add_gtest(NAME ts_olecontents_test SOURCES ts_olecontents_test.cpp LIBS ts)
qor_add_fuzzer(NAME fuzz_ts_olecontents SOURCES fuzz_ts_olecontents.cpp LIBS ts)
# The navigator widget over recording navigator windows (both builds).
qor_add_gtest(NAME ts_navigator_test SOURCES ts_navigator_test.cpp ts_capture.cpp LIBS ts)
ts_with_converters(ts_navigator_test)
