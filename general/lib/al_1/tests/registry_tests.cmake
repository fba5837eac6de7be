# Tests of the environment root and registry layer: the portable logic in
# both builds, the registry itself under Wine.
qor_add_gtest(NAME al_env_test SOURCES al_env_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME al_reg_test SOURCES al_reg_test.cpp LIBS al_1)
  # It changes the machine's global directories, which other tests read.
  set_tests_properties(al_reg_test PROPERTIES RESOURCE_LOCK tolm_global_dirs)
endif()
