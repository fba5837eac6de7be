# Tests of the tenant files, states, listings, trust lists and the access
# check, over fixture trees in a temporary folder.
qor_add_gtest(NAME al_saas_test SOURCES al_saas_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "win32")
  # Its landlord is found by walking the registered environments, which the
  # registration tests add and remove while they run: a key removed during
  # the walk moves the others' indexes, so they do not run together.
  set_tests_properties(al_saas_test PROPERTIES RESOURCE_LOCK tolm_global_dirs)
endif()
