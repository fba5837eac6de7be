# Tests of the environment root and registry layer: the portable logic in
# both builds, the registry itself under Wine.
qor_add_gtest(NAME al_env_test SOURCES al_env_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME al_reg_test SOURCES al_reg_test.cpp LIBS al_1)
endif()
