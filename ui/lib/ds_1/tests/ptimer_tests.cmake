# Tests of the shell's timers; the frames of all four kinds are also read
# back by the fake shell's decoder (native, label peer).
qor_add_gtest(NAME ds_ptimer_test SOURCES ds_ptimer_test.cpp proto_fixture.cpp LIBS ds_1)
if(QOR_BUILD STREQUAL "native")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  qor_add_gtest(NAME ds_ptimer_peer_test SOURCES ds_ptimer_test.cpp proto_fixture.cpp LIBS ds_1
                LABELS peer)
  target_compile_definitions(ds_ptimer_peer_test PRIVATE
                             QOR_PEER_DIR="${PROJECT_SOURCE_DIR}/tests/peers"
                             QOR_PYTHON="${Python3_EXECUTABLE}")
  set_tests_properties(ds_ptimer_peer_test PROPERTIES
                       ENVIRONMENT "GTEST_FILTER=TimerTest.FramesAsTheShellReadsThem")
endif()
