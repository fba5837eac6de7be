# Tests of the shared-library loader: the portable helpers in both builds;
# loading under Wine, with fixture libraries of the same name in several
# folders (two i686 copies and an x86-64 one that must be skipped).
qor_add_gtest(NAME al_sli_test SOURCES al_sli_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "win32")
  set(sli_fixtures ${CMAKE_CURRENT_BINARY_DIR}/sli_fixtures)
  foreach(copy 1 2)
    add_library(sli_probe_${copy} SHARED sli_probe.c)
    target_compile_definitions(sli_probe_${copy} PRIVATE PROBE_ID=${copy})
    set_target_properties(sli_probe_${copy} PROPERTIES OUTPUT_NAME sliprobe PREFIX ""
      RUNTIME_OUTPUT_DIRECTORY ${sli_fixtures}/i686_${copy}
      ARCHIVE_OUTPUT_DIRECTORY ${sli_fixtures}/i686_${copy})
    add_dependencies(al_sli_test sli_probe_${copy})
  endforeach()
  find_program(QOR_MINGW64_CC x86_64-w64-mingw32-gcc REQUIRED)
  add_custom_command(OUTPUT ${sli_fixtures}/x86_64/sliprobe.dll
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sli_fixtures}/x86_64
    COMMAND ${QOR_MINGW64_CC} -shared -O2 -DPROBE_ID=64 -o ${sli_fixtures}/x86_64/sliprobe.dll
            ${CMAKE_CURRENT_SOURCE_DIR}/sli_probe.c
    DEPENDS sli_probe.c
    COMMENT "x86-64 loader fixture")
  add_custom_target(sli_probe_x86_64 DEPENDS ${sli_fixtures}/x86_64/sliprobe.dll)
  add_dependencies(al_sli_test sli_probe_x86_64)
endif()
