# Runs "mimbo settings" and checks its output and exit code.
#   -DMIMBO=<mimbo executable> -DARGS=<arguments, space-separated> -DEXPECT_RC=<code>
#   [-DEXPECT_FILE=<file with the expected standard output>]
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${MIMBO} settings ${args}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_FILE)
  file(READ ${EXPECT_FILE} expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "stdout:\n${out}\nexpected:\n${expected}")
  endif()
elseif(NOT err MATCHES "usage: mimbo settings FILE")
  message(FATAL_ERROR "no usage on stderr:\n${err}")
endif()
