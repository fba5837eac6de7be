# Tests of events and the event configuration; under Wine also the report
# through Tolmmsg.dll.
qor_add_gtest(NAME al_event_test SOURCES al_event_test.cpp LIBS al_1)
if(WIN32)
  add_dependencies(al_event_test tolmmsg)
  target_compile_definitions(al_event_test PRIVATE
    TOLMMSG_DLL_DIR="$<TARGET_FILE_DIR:tolmmsg>")
endif()
# The message pipe.
qor_add_gtest(NAME al_msgpipe_test SOURCES al_msgpipe_test.cpp LIBS al_1)
# The database error texts and the reporter under the process-wide lock.
qor_add_gtest(NAME al_winutil_test SOURCES al_winutil_test.cpp LIBS al_1)
# Crash reports (Windows).
if(WIN32)
  qor_add_gtest(NAME al_crash_test SOURCES al_crash_test.cpp LIBS al_1 dbghelp)
endif()
