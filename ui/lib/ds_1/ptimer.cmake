# The shell's timers, fired as timer events and signals.
list(APPEND DS1_SOURCES ds_ptimer.cpp)
