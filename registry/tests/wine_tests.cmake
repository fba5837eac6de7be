# Under Wine: the library with the registry's two views and the test
# service of the service utilities under the table's program names.
qor_add_gtest(NAME tolmreg_wine_test SOURCES tolmreg_wine_test.cpp LIBS tolmreg TIMEOUT 300)
set_tests_properties(tolmreg_wine_test PROPERTIES RESOURCE_LOCK tolm_global_dirs)
add_dependencies(tolmreg_wine_test svc_testservice)
add_custom_command(TARGET tolmreg_wine_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tolmreg> $<TARGET_FILE:svckit>
          $<TARGET_FILE:svc_testservice>
          $<TARGET_FILE:tolmmsg> $<TARGET_FILE_DIR:tolmreg_wine_test>)
