# Tests of the allocator.
qor_add_gtest(NAME al_alloc_test
              SOURCES alloc_test.cpp alloc_model_test.cpp alloc_death_test.cpp alloc_mhelp_test.cpp
              LIBS al_1)
