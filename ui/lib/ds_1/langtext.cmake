# Catalog texts replaced from the language text files.
list(APPEND DS1_SOURCES ds_langtext.cpp)
