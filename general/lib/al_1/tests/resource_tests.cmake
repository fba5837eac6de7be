# Tests of the resource files.
qor_add_gtest(NAME al_resource_test SOURCES al_resource_test.cpp LIBS al_1)
qor_add_benchmark(NAME bench_res_undefined SOURCES bench_res_undefined.cpp LIBS al_1)
