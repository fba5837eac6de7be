# Vocabulary tables, the "ds" message catalog and reporter, traces, GIF codec.
list(APPEND DS1_SOURCES ds_error.cpp ds_error_catalog.cpp ds_gif_decode.cpp ds_gif_encode.cpp
     ds_trace.cpp ds_vocab.cpp ds_vocab_tables.cpp)
