# Under Wine: the library in-process (its wait pause and admin-share seam
# set by the test) over the cluster layer driven by scenario files, with
# the registry of the test prefix and svckit.dll's cluster flags.
qor_add_gtest(NAME clucfg_wine_test SOURCES clucfg_wine_test.cpp LIBS clucfg_static TIMEOUT 300)
# It changes the machine's global service directory and the services'
# cluster flag.
set_tests_properties(clucfg_wine_test PROPERTIES RESOURCE_LOCK tolm_global_dirs)
add_custom_command(TARGET clucfg_wine_test POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:qcluster> $<TARGET_FILE:svckit>
          $<TARGET_FILE:tolmmsg> $<TARGET_FILE:clucfg> $<TARGET_FILE_DIR:clucfg_wine_test>)
