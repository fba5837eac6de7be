# Connecting to the shell through the IPC layer.
list(APPEND DS1_SOURCES ds_connect.cpp)
