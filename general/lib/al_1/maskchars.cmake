# The number-mask settings of the runtime.
list(APPEND AL1_SOURCES al_maskchars.cpp)
