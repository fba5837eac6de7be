# Tests of the containers and small helpers.
qor_add_gtest(NAME al_haid_test SOURCES al_haid_test.cpp LIBS al_1)
qor_add_gtest(NAME ds_sl_test SOURCES ds_sl_test.cpp LIBS al_1)
qor_add_gtest(NAME al_hash_test SOURCES al_hash_test.cpp LIBS al_1)
qor_add_gtest(NAME al_olist_test SOURCES al_olist_test.cpp LIBS al_1)
qor_add_gtest(NAME al_argls_test SOURCES al_argls_test.cpp LIBS al_1)
qor_add_gtest(NAME al_misc_test SOURCES al_misc_test.cpp LIBS al_1)
qor_add_gtest(NAME al_findobj_test SOURCES al_findobj_test.cpp LIBS al_1)
