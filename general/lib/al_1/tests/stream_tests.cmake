# Tests of: Buffered streams.
qor_add_gtest(NAME al_stream_test SOURCES al_stream_test.cpp al_stream_mem_test.cpp LIBS al_1)
