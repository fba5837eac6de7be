# Tests of: Buffered streams.
qor_add_gtest(NAME al_stream_test SOURCES al_stream_test.cpp al_stream_mem_test.cpp LIBS al_1)
qor_add_gtest(NAME al_stream_fd_test SOURCES al_stream_fd_test.cpp LIBS al_1)
if(TARGET al_stream_fd_test AND QOR_BUILD STREQUAL "win32")
  target_link_libraries(al_stream_fd_test PRIVATE ws2_32)
endif()
