# Run with -DMIMBO=<mimbo> -DDIR=<scratch folder>. Renders screens of the
# reference game with `mimbo render` and reads them back with `mimbo read`:
# the board text must be the game's own, whoever drew the picture. A portal
# page in sight of the home icon is one the program waits on: nothing is read.
cmake_policy(SET CMP0007 NEW)
file(MAKE_DIRECTORY ${DIR})
# Each case: render arguments | read options | first line the read must give
# ("@" = the anchor render printed) | whether the text is the rendered one |
# optionally "score": the third line gives the score and tokens render printed.
# A page zoom stretches the page as a browser does; the anchor is then given
# in the picture's own pixels.
set(cases
    "--seed 1||state 3 anchor @|yes"
    "--seed 17 --moves 12||state 3 anchor @|yes"
    "--seed 301 --moves 30||state 3 anchor @|yes"
    "--seed 5 --screen panel-b||state 2 anchor @|yes|score"
    "--seed 5 --moves 25 --screen panel-b --zoom 125||state 2 anchor 371 622|yes|score"
    "--seed 8 --moves 60 --screen panel-a --zoom 110||state 1 anchor 3[0-9][0-9] 5[0-9][0-9]|yes|score"
    "--seed 9 --screen continue --no-home|--home 832,106|state 8 anchor 832 106|yes"
    "--seed 9 --screen back-to-game --variant 1 --no-home|--home 830,107|state 8 anchor 830 107|yes"
    "--seed 9 --screen continue||state 7 anchor 8[0-9][0-9] 10[0-9]|no"
    "--seed 9 --screen lobby|--home 832,106|state 7 anchor 8[0-9][0-9] 10[0-9]|no"
    "--seed 9 --screen continue --no-home||state 0 anchor 0 0|no")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 render_args)
  list(GET fields 1 read_args)
  list(GET fields 2 want_first)
  list(GET fields 3 same_text)
  list(LENGTH fields field_count)
  set(want_score "")
  if(field_count GREATER 4)
    list(GET fields 4 want_score)
  endif()
  separate_arguments(render_args UNIX_COMMAND "${render_args}")
  separate_arguments(read_args UNIX_COMMAND "${read_args}")

  set(bmp ${DIR}/read_cli.bmp)
  execute_process(COMMAND ${MIMBO} render ${render_args} ${bmp} OUTPUT_VARIABLE rendered
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mimbo render ${render_args} failed: ${rc}")
  endif()
  string(REGEX MATCH "board ([^\n]*)" _ "${rendered}")
  set(expected ${CMAKE_MATCH_1})
  string(REGEX MATCH "anchor ([0-9]+ [0-9]+)" _ "${rendered}")
  string(REPLACE "@" "${CMAKE_MATCH_1}" want_first "${want_first}")
  execute_process(COMMAND ${MIMBO} read ${read_args} ${bmp} OUTPUT_VARIABLE read
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mimbo read ${read_args} failed for ${render_args}: ${rc}")
  endif()
  string(REPLACE "\n" ";" lines "${read}")
  list(GET lines 0 first)
  list(GET lines 1 text)
  if(NOT first MATCHES "^${want_first}$")
    message(FATAL_ERROR "${render_args} / ${read_args}: '${first}', wanted '${want_first}'")
  endif()
  if(same_text STREQUAL "yes")
    set(want_text "${expected}")
  else()
    string(REPEAT "." 114 want_text)
  endif()
  if(want_score STREQUAL "score")
    string(REGEX MATCH "score [0-9]+ tokens [0-9]+" score_line "${rendered}")
    list(LENGTH lines line_count)
    set(third "")
    if(line_count GREATER 2)
      list(GET lines 2 third)
    endif()
    if(score_line STREQUAL "" OR NOT third STREQUAL score_line)
      message(FATAL_ERROR "${render_args}: third line '${third}', wanted '${score_line}'")
    endif()
  endif()
  if(NOT text STREQUAL want_text)
    message(FATAL_ERROR "${render_args} / ${read_args}:\n  read     ${text}\n  expected ${want_text}")
  endif()
endforeach()

# Bad options get the usage and exit code 2.
foreach(args "--home;12" "--home;1,2;--home")
  execute_process(COMMAND ${MIMBO} read ${args} ${DIR}/read_cli.bmp RESULT_VARIABLE rc
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "mimbo read ${args}: exit ${rc}, wanted 2")
  endif()
endforeach()
