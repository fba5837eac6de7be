# Tests of the reporter, log files, record locks and error texts.
qor_add_gtest(NAME al_log_test
  SOURCES al_log_test.cpp al_logfile_test.cpp al_loghook_test.cpp al_log_client_test.cpp alloc_counter.cpp
  LIBS al_1)
# The error hook the reporter tests start: a program of its own beside the
# test program.
add_executable(log_hook_probe log_hook_probe.cpp)
add_dependencies(al_log_test log_hook_probe)
if(WIN32)
  target_link_libraries(log_hook_probe PRIVATE shell32)
  # The hook's fields under a double-byte ANSI code page: Wine takes the
  # code page from the locale, made here from the system's locale sources.
  find_program(QOR_LOCALEDEF localedef)
  if(QOR_LOCALEDEF AND EXISTS /usr/share/i18n/locales/ja_JP)
    set(locales ${CMAKE_BINARY_DIR}/locale)
    add_custom_command(OUTPUT ${locales}/ja_JP.UTF-8/LC_CTYPE
      COMMAND ${CMAKE_COMMAND} -E make_directory ${locales}
      COMMAND ${QOR_LOCALEDEF} -i ja_JP -f UTF-8 ${locales}/ja_JP.UTF-8
      COMMENT "Locale ja_JP.UTF-8 for the code page 932 tests")
    add_custom_target(qor_locale_ja ALL DEPENDS ${locales}/ja_JP.UTF-8/LC_CTYPE)
    add_test(NAME al_log_hook_cp932 COMMAND al_log_test --gtest_filter=ErrorHook*.*)
    set_tests_properties(al_log_hook_cp932 PROPERTIES
      ENVIRONMENT "LOCPATH=${locales};LC_ALL=ja_JP.UTF-8;QOR_TEST_ACP=932"
      FIXTURES_REQUIRED wine LABELS win32 TIMEOUT 300)
  else()
    message(WARNING "no localedef or ja_JP locale source: the code page 932 hook test is left out")
  endif()
endif()
qor_add_gtest(NAME al_lock_test SOURCES al_lock_test.cpp LIBS al_1)
