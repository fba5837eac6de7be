# Tests of shared memory, the sync objects and multi-thread mode.
qor_add_gtest(NAME al_shm_test SOURCES al_shm_test.cpp LIBS al_1)
qor_add_gtest(NAME al_shmobj_test SOURCES al_shmobj_test.cpp LIBS al_1)
