# quarro-mimbo with bad arguments: the usage on stderr and exit code 2, before
# it ever looks for a display.
foreach(args "--bogus" "--minutes;0" "--minutes;ten" "--log" "--autoplay;extra")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${PROGRAM} ${args}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "quarro-mimbo ${args}: exit ${rc}, wanted 2")
  endif()
  if(NOT err MATCHES "usage: quarro-mimbo \\[--autoplay\\] \\[--hint\\] \\[--log FILE\\] \\[--minutes M\\]")
    message(FATAL_ERROR "quarro-mimbo ${args}: no usage on stderr: ${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${PROGRAM}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot open the X display")
  message(FATAL_ERROR "quarro-mimbo without a display: exit ${rc}: ${err}")
endif()
