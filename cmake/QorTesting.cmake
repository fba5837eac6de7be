# Tests of both builds.
#
#   qor_add_gtest(NAME n SOURCES ... [LIBS ...] [LABELS ...] [GUI] [TIMEOUT s])
#     One GoogleTest program, one ctest entry labelled with the build's name
#     (win32 or native) and LABELS. Under win32 it runs through the Wine
#     runner inside the shared Wine session; GUI tests are also labelled
#     "gui" and take the display one at a time.
#   qor_add_fuzzer(NAME n SOURCES ... [LIBS ...] [SEEDS files...])     native
#   qor_add_benchmark(NAME n SOURCES ... [LIBS ...])                   native
#     A short smoke run of each is part of the default test run (labels
#     "fuzz" and "bench"); run the programs by hand for real work.
enable_testing()

# GoogleTest and GoogleMock from Debian's sources, built with this build's
# compiler and flags.
set(QOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${QOR_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${QOR_GTEST_SOURCE} (tools/setup.sh installs the googletest package)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(QOR_BUILD STREQUAL "native")
  foreach(t gtest gmock)
    target_link_libraries(${t} PRIVATE qor_flavour_checked)
  endforeach()
endif()

set(QOR_DEFAULT_TIMEOUT 300)

if(QOR_BUILD STREQUAL "win32")
  set(QOR_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/winerun ${QOR_WINE_STATE})
  # One prefix, one wineserver and one Xvfb for the whole run.
  add_test(NAME wine_session_start COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-session start ${QOR_WINE_STATE})
  add_test(NAME wine_session_stop COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-session stop ${QOR_WINE_STATE})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine LABELS win32 TIMEOUT 600)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine LABELS win32 TIMEOUT 60)
else()
  find_package(benchmark REQUIRED)
endif()

function(qor_add_gtest)
  cmake_parse_arguments(ARG "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} qor_testsupport GTest::gmock)
  if(QOR_BUILD STREQUAL "native")
    target_link_libraries(${ARG_NAME} PRIVATE qor_flavour_checked)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set(labels ${QOR_BUILD} ${ARG_LABELS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${QOR_DEFAULT_TIMEOUT})
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(QOR_BUILD STREQUAL "win32")
    set_tests_properties(${ARG_NAME} PROPERTIES FIXTURES_REQUIRED wine)
    if(ARG_GUI)
      list(APPEND labels gui)
      # One display and one mouse: GUI tests never overlap.
      set_tests_properties(${ARG_NAME} PROPERTIES RESOURCE_LOCK display)
    endif()
  endif()
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${labels}")
endfunction()

function(qor_add_fuzzer)
  if(NOT QOR_BUILD STREQUAL "native")
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} qor_flavour_checked)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  # The smoke run grows a corpus of its own under the build tree, from the
  # seeds, so the source tree is never written.
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.corpus)
  file(MAKE_DIRECTORY ${corpus})
  if(ARG_SEEDS)
    file(COPY ${ARG_SEEDS} DESTINATION ${corpus})
  endif()
  add_test(NAME ${ARG_NAME}_smoke
           COMMAND ${ARG_NAME} -max_total_time=5 -rss_limit_mb=2048 -print_final_stats=1 ${corpus})
  set_tests_properties(${ARG_NAME}_smoke PROPERTIES LABELS "native;fuzz" TIMEOUT 120)
endfunction()

function(qor_add_benchmark)
  if(NOT QOR_BUILD STREQUAL "native")
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  qor_optimised_libs(libs ${ARG_LIBS})
  target_link_libraries(${ARG_NAME} PRIVATE ${libs} qor_flavour_optimised benchmark::benchmark)
  # The shared benchmark helpers (bench_ratio.h, bench_pattern.h).
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_test(NAME ${ARG_NAME}_smoke COMMAND ${ARG_NAME} --benchmark_min_time=0.05)
  set_tests_properties(${ARG_NAME}_smoke PROPERTIES LABELS "native;bench" TIMEOUT 120)
endfunction()
