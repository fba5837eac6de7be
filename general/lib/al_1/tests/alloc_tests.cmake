# Tests of the allocator.
qor_add_gtest(NAME al_alloc_test
              SOURCES alloc_test.cpp alloc_model_test.cpp alloc_death_test.cpp alloc_mhelp_test.cpp
                      alloc_sbrk_test.cpp
              LIBS al_1)
# The free chain's index against the walk, in a program of its own: it needs
# index records that no other test holds.
qor_add_gtest(NAME al_alloc_index_test SOURCES alloc_index_test.cpp LIBS al_1)
qor_add_benchmark(NAME bench_mal_alloc SOURCES bench_mal_alloc.cpp LIBS al_1)
# The allocation trace, through child processes that run with its settings.
qor_add_gtest(NAME al_amt_test SOURCES amt_test.cpp LIBS al_1 qor::expat)
qor_add_benchmark(NAME bench_amt SOURCES bench_amt.cpp LIBS al_1)
