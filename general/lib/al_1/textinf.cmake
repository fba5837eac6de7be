# Language text files: the reader and the runtime's own message texts.
list(APPEND AL1_SOURCES al_textinf.cpp)
