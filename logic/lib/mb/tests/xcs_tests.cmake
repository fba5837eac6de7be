# Tests of XCS strings and locales, the text mode, the code-page table and
# the version banner.
qor_add_gtest(NAME xcs_string_test SOURCES xcs_string_test.cpp xcs_error_test.cpp xcs_test_util.cpp LIBS mb)
qor_add_gtest(NAME xcs_version_test SOURCES xcs_version_test.cpp LIBS mb)
qor_add_gtest(NAME xcs_locale_test SOURCES xcs_locale_test.cpp xcs_test_util.cpp LIBS mb)

qor_add_fuzzer(NAME fuzz_xcs_decode SOURCES fuzz_xcs_decode.cpp LIBS mb)
qor_add_fuzzer(NAME fuzz_xcs_wcstombs SOURCES fuzz_xcs_wcstombs.cpp LIBS mb)

if(QOR_BUILD STREQUAL "win32")
  # The converter library beside the test program, where the loader finds it.
  add_custom_command(TARGET xcs_locale_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Mbxlate> $<TARGET_FILE_DIR:xcs_locale_test>)
  add_dependencies(xcs_locale_test Mbxlate)
endif()
