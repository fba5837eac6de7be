# The converter library binding (mbxlate): Mbxlate.dll loaded by name in the
# win32 build, the library's code linked in the native build.
list(APPEND MB_SOURCES mbxlate.cpp)
list(APPEND MB_WIN32_SOURCES mbxlate_win32.cpp)
list(APPEND MB_POSIX_SOURCES mbxlate_posix.cpp)
if(QOR_BUILD STREQUAL "win32")
  list(APPEND MB_LIBS mbxlate_api)
else()
  list(APPEND MB_LIBS mbxlate)
endif()
