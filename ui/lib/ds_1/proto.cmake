# Reading requests, sending replies, events and signals, and their traces.
list(APPEND DS1_SOURCES ds_request.cpp ds_send.cpp ds_trace_proto.cpp)
