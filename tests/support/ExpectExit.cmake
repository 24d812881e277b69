# Runs the quellmarsh command line given in ARGS (a ;-list) and passes when it exits with EXIT and
# its error output contains MESSAGE.
#   cmake -DPROGRAM=... -DARGS="run;dir" -DEXIT=2 -DMESSAGE="is not a file" -P ExpectExit.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL EXIT)
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}\n${out}${err}")
endif()
string(FIND "${err}" "${MESSAGE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the error output lacks \"${MESSAGE}\":\n${err}")
endif()
