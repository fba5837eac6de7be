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
