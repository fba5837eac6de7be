# Cross compilation for 32-bit Windows with the i686 mingw-w64 compilers of
# the posix thread model (std::thread and friends over winpthread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QOR_MINGW_HOST i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QOR_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOR_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QOR_MINGW_HOST}-windres)
set(CMAKE_AR ${QOR_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QOR_MINGW_HOST}-ranlib CACHE FILEPATH "")

# The sysroot of the cross headers and libraries, and the prefix of the
# cross-built outside libraries when the project's build passes it.
set(CMAKE_FIND_ROOT_PATH /usr/${QOR_MINGW_HOST})
if(DEFINED QOR_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QOR_DEPS_PREFIX})
endif()
if(DEFINED CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
