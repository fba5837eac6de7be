# Under Wine: the library in-process with its seams, the test service
# program, an x86-64 program file for the registry-view test, and the DLLs
# the test copies into its test environment.
add_executable(svc_testservice svc_testservice.cpp)
target_link_libraries(svc_testservice PRIVATE svckit)

find_program(QOR_MINGW64_CC x86_64-w64-mingw32-gcc REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/probe64.exe
  COMMAND ${QOR_MINGW64_CC} -O2 -o ${CMAKE_CURRENT_BINARY_DIR}/probe64.exe
          ${CMAKE_CURRENT_SOURCE_DIR}/probe64.c
  DEPENDS probe64.c
  COMMENT "x86-64 program file")
add_custom_target(svc_probe64 DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/probe64.exe)

qor_add_gtest(NAME svckit_wine_test SOURCES svckit_wine_test.cpp LIBS svckit_static TIMEOUT 300)
# It reads the machine's global service directory, which al_reg_test changes.
set_tests_properties(svckit_wine_test PROPERTIES RESOURCE_LOCK tolm_global_dirs)
add_dependencies(svckit_wine_test svc_testservice svc_probe64)
add_custom_command(TARGET svckit_wine_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:svckit> $<TARGET_FILE:tolmmsg>
          $<TARGET_FILE_DIR:svckit_wine_test>)
