# Tests of the allocator.
qor_add_gtest(NAME al_alloc_test
              SOURCES alloc_test.cpp alloc_model_test.cpp alloc_death_test.cpp alloc_mhelp_test.cpp
                      alloc_sbrk_test.cpp
              LIBS al_1)
qor_add_benchmark(NAME bench_mal_alloc SOURCES bench_mal_alloc.cpp LIBS al_1)
