# Under Wine: the library over the prefix's registry, and the runtime's
# login code loading it by name for the daemon's port.
qor_add_gtest(NAME rlaunchcfg_wine_test SOURCES rlaunchcfg_wine_test.cpp LIBS rlaunchcfg nw_1)
set_tests_properties(rlaunchcfg_wine_test PROPERTIES RESOURCE_LOCK tolm_global_dirs)
add_custom_command(TARGET rlaunchcfg_wine_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:rlaunchcfg> $<TARGET_FILE:svckit>
          $<TARGET_FILE:tolmmsg> $<TARGET_FILE_DIR:rlaunchcfg_wine_test>)
