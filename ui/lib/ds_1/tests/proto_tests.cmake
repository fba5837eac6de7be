# Reading requests, sending replies, events and signals, and their traces.
qor_add_gtest(NAME ds_proto_test
              SOURCES ds_send_test.cpp ds_request_test.cpp ds_trace_proto_test.cpp proto_fixture.cpp
              LIBS ds_1)
