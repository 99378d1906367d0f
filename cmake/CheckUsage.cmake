# Runs PROGRAM with OPTION and fails unless it exits with 0 and prints its
# usage, "usage: NAME ...", on standard output and nothing on standard error.
execute_process(COMMAND ${PROGRAM} ${OPTION} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${NAME} ${OPTION} exited with ${rc}: ${err}")
endif()
if(NOT out MATCHES "^usage: ${NAME} ")
  message(FATAL_ERROR "${NAME} ${OPTION} printed no usage on standard output:\n${out}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "${NAME} ${OPTION} wrote to standard error:\n${err}")
endif()
