# Tests of the user environment, the data languages, the date and currency
# formats and the Windows user accounts.
qor_add_gtest(NAME al_user_test SOURCES al_user_test.cpp LIBS al_1)
if(QOR_BUILD STREQUAL "win32")
  qor_add_gtest(NAME al_useracct_test SOURCES al_useracct_test.cpp LIBS al_1)
endif()
file(GLOB user_seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/user/*)
qor_add_fuzzer(NAME fuzz_user_file SOURCES fuzz_user_file.cpp LIBS al_1 SEEDS ${user_seeds})
