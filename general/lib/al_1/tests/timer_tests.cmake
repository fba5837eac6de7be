# Tests of the clocks, timers and the select registry.
qor_add_gtest(NAME al_timer_test SOURCES al_timer_test.cpp LIBS al_1)
qor_add_gtest(NAME al_selct_test SOURCES al_selct_test.cpp LIBS al_1)
