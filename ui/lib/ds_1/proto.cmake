# Reading requests, sending replies, events and signals, and their traces.
list(APPEND DS1_SOURCES ds_wire.cpp ds_request_read.cpp ds_request_access.cpp ds_request_template.cpp ds_send.cpp ds_trace_proto.cpp)
