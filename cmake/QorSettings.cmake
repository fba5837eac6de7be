# Compiler and linker settings shared by every target of a build.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# Reports name their source as __FILE__ gives it: relative to the source
# root ("general/lib/al_1/al_stream.cpp"), whatever folder the tree holds.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(QOR_BUILD STREQUAL "win32")
  # Wine's debug helper reads DWARF 4 reliably.
  add_compile_options(-gdwarf-4)
  # Every deliverable runs on a bare Windows: the compiler's own runtimes
  # (libgcc, libstdc++, winpthread) are linked in, never shipped as DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
else()
  add_compile_options(-g -fno-omit-frame-pointer)
endif()

# Flavours of the native build. Unit tests and the modules they test run
# under AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the
# run), with coverage hooks so the fuzz targets can reuse them; benchmarks
# measure optimised code without sanitizers.
add_library(qor_flavour_checked INTERFACE)
add_library(qor_flavour_optimised INTERFACE)
if(QOR_BUILD STREQUAL "native")
  set(QOR_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_compile_options(qor_flavour_checked INTERFACE ${QOR_SANITIZE} -fsanitize=fuzzer-no-link -O1)
  target_link_options(qor_flavour_checked INTERFACE ${QOR_SANITIZE})
  target_compile_options(qor_flavour_optimised INTERFACE -O2)
endif()

# qor_optimised_libs(OUT libs...): LIBS with each of our own portable
# libraries replaced by its optimised variant.
function(qor_optimised_libs out)
  get_property(portable GLOBAL PROPERTY QOR_PORTABLE_LIBS)
  set(result)
  foreach(l ${ARGN})
    if(l IN_LIST portable)
      list(APPEND result ${l}_opt)
    else()
      list(APPEND result ${l})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qor_add_library(NAME n [PORTABLE] SOURCES ... [WIN32_SOURCES ...]
#                 [POSIX_SOURCES ...] [LIBS ...])
# A static library of the system. Both builds compile SOURCES; win32 adds
# WIN32_SOURCES (the name_win32.cpp files), native adds POSIX_SOURCES. Only
# PORTABLE libraries exist in the native build, twice: n (checked, for the
# tests and fuzz targets) and n_opt (optimised, for the benchmarks). The
# folder of the library is its include folder.
function(qor_add_library)
  cmake_parse_arguments(ARG "PORTABLE" "NAME" "SOURCES;WIN32_SOURCES;POSIX_SOURCES;LIBS" ${ARGN})
  if(QOR_BUILD STREQUAL "native" AND NOT ARG_PORTABLE)
    return()
  endif()
  if(QOR_BUILD STREQUAL "win32")
    set(variants ${ARG_NAME})
    set(sources ${ARG_SOURCES} ${ARG_WIN32_SOURCES})
  else()
    set(variants ${ARG_NAME} ${ARG_NAME}_opt)
    set(sources ${ARG_SOURCES} ${ARG_POSIX_SOURCES})
  endif()
  foreach(v ${variants})
    add_library(${v} STATIC ${sources})
    target_include_directories(${v} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    set(libs ${ARG_LIBS})
    if(v MATCHES "_opt$")
      qor_optimised_libs(libs ${libs})
      target_link_libraries(${v} PUBLIC ${libs} PRIVATE qor_flavour_optimised)
    else()
      target_link_libraries(${v} PUBLIC ${libs})
      if(QOR_BUILD STREQUAL "native")
        target_link_libraries(${v} PUBLIC qor_flavour_checked)
      endif()
    endif()
  endforeach()
  if(ARG_PORTABLE)
    set_property(GLOBAL APPEND PROPERTY QOR_PORTABLE_LIBS ${ARG_NAME})
  endif()
endfunction()
