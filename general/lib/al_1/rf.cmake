# The file-server client's request and reply codec.
list(APPEND AL1_SOURCES al_rf_codec.cpp)
