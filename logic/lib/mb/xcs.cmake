# XCS strings and locales, text mode and converter choice, the code-page
# table and the version banner.
list(APPEND MB_SOURCES xcs_string.cpp xcs_state.cpp xcs_error.cpp xcs_locale.cpp xcs_convert.cpp
     xcs_mode.cpp xcs_codepage.cpp xcs_version.cpp)
list(APPEND MB_WIN32_SOURCES xcs_nls_win32.cpp)
list(APPEND MB_POSIX_SOURCES xcs_nls_posix.cpp)

# The values of the build's identification texts.
string(REPLACE "\"" "\\\"" XCS_BUILD_CFLAGS "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}")
string(REPLACE "\"" "\\\"" XCS_BUILD_LFLAGS "${CMAKE_EXE_LINKER_FLAGS}")
set(XCS_BUILD_UNAME "${CMAKE_HOST_SYSTEM_NAME} ${CMAKE_HOST_SYSTEM_VERSION}")
set(XCS_BUILD_OSREL "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_VERSION}")
set(XCS_BUILD_TYPE "${QOR_BUILD} ${CMAKE_BUILD_TYPE}")
set(XCS_BUILD_COMPILER "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/xcs_build_info.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/xcs_build_info.cpp @ONLY)
list(APPEND MB_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/xcs_build_info.cpp)
