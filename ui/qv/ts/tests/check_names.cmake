# Makes the name header afresh from the list and compares it with the one
# in the tree.
execute_process(COMMAND ${PYTHON} ${DIR}/tools/gen_names.py ${DIR}/ts_names.txt ${OUT}
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "tools/gen_names.py failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DIR}/ts_names.h
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "ts_names.h is not what tools/gen_names.py makes from ts_names.txt")
endif()
