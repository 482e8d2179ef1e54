# mimbo render writes the picture and prints the anchor and a board text.
execute_process(COMMAND ${MIMBO} render --seed 4 --screen board --moves 12 ${DIR}/render_cli.bmp
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mimbo render failed (${rc}): ${out}")
endif()
if(NOT out MATCHES "anchor 198 554\n")
  message(FATAL_ERROR "no board anchor in: ${out}")
endif()
if(NOT out MATCHES "board [.0-9a-u][.0-9a-u.X]+\n")
  message(FATAL_ERROR "no board text in: ${out}")
endif()
string(REGEX MATCH "board ([^\n]*)" line "${out}")
string(LENGTH "${CMAKE_MATCH_1}" length)
if(NOT length EQUAL 114)
  message(FATAL_ERROR "board text of ${length} characters: ${CMAKE_MATCH_1}")
endif()
file(SIZE ${DIR}/render_cli.bmp size)
# 864 x 692 pixels, 24-bit rows of 2592 bytes, plus the two headers.
if(NOT size EQUAL 1793718)
  message(FATAL_ERROR "unexpected picture size ${size}")
endif()
execute_process(COMMAND ${MIMBO} render --screen sideways ${DIR}/x.bmp
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "an unknown screen was accepted")
endif()

# A portal page without the home icon is read where the home icon was given:
# the Continue button found (status item 101), state 8.
execute_process(COMMAND ${MIMBO} render --screen continue --no-home ${DIR}/continue.bmp
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "anchor ([0-9]+) ([0-9]+)\n")
  message(FATAL_ERROR "mimbo render of the continue page failed (${rc}): ${out}")
endif()
execute_process(COMMAND ${MIMBO} read --home ${CMAKE_MATCH_1},${CMAKE_MATCH_2} ${DIR}/continue.bmp
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^state 8 ")
  message(FATAL_ERROR "mimbo read of the continue page (${rc}): ${out}${err}")
endif()
string(REGEX MATCH "\n([^\n]*)" line "${out}")
string(SUBSTRING "${CMAKE_MATCH_1}" 101 1 item)
if(NOT item STREQUAL "X")
  message(FATAL_ERROR "no Continue button in: ${out}")
endif()
