# The version items, the identification texts and the version banner.
list(APPEND AL1_SOURCES al_version.cpp)

# The values of the build's identification texts.
string(REPLACE "\"" "\\\"" AL_BUILD_CFLAGS "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}")
string(REPLACE "\"" "\\\"" AL_BUILD_LFLAGS "${CMAKE_EXE_LINKER_FLAGS}")
set(AL_BUILD_UNAME "${CMAKE_HOST_SYSTEM_NAME} ${CMAKE_HOST_SYSTEM_VERSION}")
set(AL_BUILD_OSREL "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_VERSION}")
set(AL_BUILD_TYPE "${QOR_BUILD} ${CMAKE_BUILD_TYPE}")
set(AL_BUILD_COMPILER "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/al_build_info.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/al_build_info.cpp @ONLY)
list(APPEND AL1_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/al_build_info.cpp)
