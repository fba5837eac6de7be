# Tests of the converter library binding.
qor_add_gtest(NAME mb_binding_test SOURCES binding_test.cpp LIBS mb)

if(QOR_BUILD STREQUAL "win32")
  # The library beside the test program, where the loader finds it.
  add_custom_command(TARGET mb_binding_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Mbxlate> $<TARGET_FILE_DIR:mb_binding_test>)
  add_dependencies(mb_binding_test Mbxlate)

  # A Mbxlate.dll that lacks one export, in a folder of its own.
  set(def ${CMAKE_CURRENT_BINARY_DIR}/mbxlate_missing.def)
  file(READ ${CMAKE_SOURCE_DIR}/outside/mbxlate/mbxlate.def text)
  string(REPLACE "  XcsWcLegacyWidth\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${def} CONTENT "${text}")
  mbxlate_dll(mbxlate_fixture_missing ${def} ${CMAKE_CURRENT_BINARY_DIR}/fixture_missing)
  add_dependencies(mb_binding_test mbxlate_fixture_missing)
endif()
