# The option-table parser of the console tools (al_arg.h): options looked up
# in the program's table and the common one, with -set through the
# runtime's environment and its list of protected variables.
list(APPEND AL1_SOURCES al_arg.cpp)
