# Tests of the library start, the emergency exit, signals, sleeps and the
# tools release; under Wine also the floating-point recovery and the crash
# filter.
qor_add_gtest(NAME al_init_test SOURCES al_init_test.cpp LIBS al_1)
