# Tests of the reporter, log files, record locks and error texts.
qor_add_gtest(NAME al_log_test
  SOURCES al_log_test.cpp al_logfile_test.cpp al_loghook_test.cpp alloc_counter.cpp
  LIBS al_1)
# The error hook the reporter tests start: a program of its own beside the
# test program.
add_executable(log_hook_probe log_hook_probe.cpp)
add_dependencies(al_log_test log_hook_probe)
qor_add_gtest(NAME al_lock_test SOURCES al_lock_test.cpp LIBS al_1)
