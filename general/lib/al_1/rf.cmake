# The file-server client: the request and reply codec, the sessions and the remote streams.
list(APPEND AL1_SOURCES al_rf_codec.cpp al_rf_client.cpp)
