# Run after a GoogleTest program is built (cmake -P): lists its test suites
# and writes the CTest file OUT that registers one test per suite, named
# PREFIX<suite>, run through run_gtest_suite.sh in DIRECTORY.
#
#   cmake -DPROGRAM=... -DPREFIX=... -DDIRECTORY=... -DTIMEOUT=... -DOUT=... -P GTestSuites.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()
# Suites stand at the start of a line and end with a dot (a typed or
# parameterised one may be followed by a comment); their tests are indented.
string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" lines "${listing}")
set(wrapper ${CMAKE_CURRENT_LIST_DIR}/run_gtest_suite.sh)
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(NOT line MATCHES "^([^ ]+)\\.$")
    continue()
  endif()
  set(suite ${CMAKE_MATCH_1})
  string(APPEND content
    "add_test([=[${PREFIX}${suite}]=] sh [=[${wrapper}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${PREFIX}${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${DIRECTORY}]=]"
    " TIMEOUT ${TIMEOUT} SKIP_RETURN_CODE 77)\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE ${OUT} "${content}")
