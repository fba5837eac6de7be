# Tests of the resource files.
qor_add_gtest(NAME al_resource_test SOURCES al_resource_test.cpp LIBS al_1)
qor_add_benchmark(NAME bench_res_undefined SOURCES bench_res_undefined.cpp LIBS al_1)
file(GLOB resource_seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/resource/*)
qor_add_fuzzer(NAME fuzz_res_file SOURCES fuzz_res_file.cpp LIBS al_1 SEEDS ${resource_seeds})
