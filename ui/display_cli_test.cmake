# Run with -DMIMBO=<mimbo> -DDIR=<scratch folder>. `mimbo display`: the picture's
# size and depth, the blink over paints, and exit code 2 for bad arguments.
file(MAKE_DIRECTORY ${DIR})
set(board "....................................1234567.........abcdefg")

function(display out)
  execute_process(COMMAND ${MIMBO} display ${ARGN} ${board} ${DIR}/${out}.bmp RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mimbo display ${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()

# Width, height (little-endian, at 18 and 22) and bits per pixel (at 28).
function(expect_header out width height)
  file(READ ${DIR}/${out}.bmp head LIMIT 30 HEX)
  string(SUBSTRING "${head}" 36 8 w)
  string(SUBSTRING "${head}" 44 8 h)
  string(SUBSTRING "${head}" 56 4 bpp)
  if(NOT "${w}:${h}:${bpp}" STREQUAL "${width}:${height}:1800")
    message(FATAL_ERROR "${out}.bmp header: ${w}:${h}:${bpp}")
  endif()
endfunction()

function(expect_same a b same)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${a}.bmp ${DIR}/${b}.bmp
                  RESULT_VARIABLE differ)
  if(same AND differ)
    message(FATAL_ERROR "${a}.bmp and ${b}.bmp differ")
  elseif(NOT same AND NOT differ)
    message(FATAL_ERROR "${a}.bmp and ${b}.bmp are the same")
  endif()
endfunction()

display(plain)
expect_header(plain dc000000 b4000000)  # 220 x 180
display(small --size 40x30)
expect_header(small 28000000 1e000000)

# The markers show on paints 1 and 3, not on 2; with AlwaysHint off only on 1.
display(hint1 --hint 23,45)
display(hint2 --hint 23,45 --paints 2)
display(hint3 --hint 23,45 --paints 3)
display(off3 --hint 23,45 --paints 3 --always-hint 0)
expect_same(hint1 plain FALSE)
expect_same(hint2 plain TRUE)
expect_same(hint3 hint1 TRUE)
expect_same(off3 plain TRUE)

foreach(args "" "onlyone" "--size;0x10;b;o.bmp" "--size;12;b;o.bmp" "--hint;1,,2;b;o.bmp"
             "--always-hint;2;b;o.bmp" "--paints;0;b;o.bmp" "--paints" "--frobnicate;b;o.bmp"
             "b;o.bmp;extra")
  execute_process(COMMAND ${MIMBO} display ${args} RESULT_VARIABLE rc ERROR_VARIABLE err
                  WORKING_DIRECTORY ${DIR})
  if(NOT rc EQUAL 2 OR NOT err MATCHES "usage: mimbo display")
    message(FATAL_ERROR "mimbo display ${args}: exit ${rc}, ${err}")
  endif()
endforeach()
