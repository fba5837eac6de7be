# The native build: the host's clang, which also builds the libFuzzer targets
# and the sanitizer runtimes that the portable modules are tested under.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
