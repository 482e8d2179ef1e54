# Runs the ocr command on a written picture. -DMIMBO=, -DSAMPLE=, -DDIR=,
# optional -DEMULATOR= for the cross build.
set(file ${DIR}/ocr_sample.bmp)
function(run expect_rc expect_out)
  execute_process(COMMAND ${EMULATOR} ${MIMBO} ocr ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE "\r" "" out "${out}")
  if(NOT rc EQUAL expect_rc OR NOT out STREQUAL expect_out)
    message(FATAL_ERROR "mimbo ocr ${ARGN}: exit ${rc}, output '${out}', errors '${err}'; "
                        "wanted exit ${expect_rc} and '${expect_out}'")
  endif()
endfunction()

execute_process(COMMAND ${EMULATOR} ${SAMPLE} ${file} 1205 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${file}")
endif()
run(0 "1205 1205\n" ${file} 10 5 89 31)
run(0 "- 0\n" ${file} 95 0 119 39)
run(2 "" ${file} 10 5 89)
run(2 "" ${file} 10 5 89 x31)
run(2 "" ${file} 89 5 10 31)
run(2 "" ${DIR}/no_such_picture.bmp 10 5 89 31)
file(WRITE ${DIR}/not_a_picture.bmp "hello")
run(2 "" ${DIR}/not_a_picture.bmp 10 5 89 31)
