# Tests of: the file server's wire codec and the client's sessions on scripted channels.
qor_add_gtest(NAME al_rf_codec_test SOURCES al_rf_codec_test.cpp LIBS al_1)
qor_add_fuzzer(NAME fuzz_rf_reply SOURCES fuzz_rf_reply.cpp LIBS al_1
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf/open.bin ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf/stat.bin
                     ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf/readdir.bin
                     ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf/read.bin ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf/driveinfo.bin)
qor_add_gtest(NAME al_rf_client_test SOURCES al_rf_client_test.cpp LIBS al_1)
qor_add_fuzzer(NAME fuzz_rf_name SOURCES fuzz_rf_name.cpp LIBS al_1
               SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf_name/plain.txt ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf_name/logon.txt
                     ${CMAKE_CURRENT_SOURCE_DIR}/seeds/rf_name/hostile.txt)
