# Regenerates the tape tables and compares them with the checked-in data.
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/tools/tables/make_tape_tables.py ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generator failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/dsp/chain/tubetape/QMR0526Tables.cpp
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
    message(FATAL_ERROR "dsp/chain/tubetape/QMR0526Tables.cpp differs from the generator's output")
endif()
