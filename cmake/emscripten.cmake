# The web build with Debian's emscripten (the web preset).
set(MIMBO_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "emscripten's installation")
include(${MIMBO_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emscripten's optimiser runs node with acorn, which Debian keeps in
# /usr/share/nodejs: a node from elsewhere does not look there. Its library
# cache must be writable; Debian's lies under /usr, so a user other than root
# gets one of their own (built on first use, offline).
set(mimbo_em_env NODE_PATH=/usr/share/nodejs)
set(mimbo_em_cache ${MIMBO_EMSCRIPTEN_ROOT}/cache)
if(NOT DEFINED ENV{EM_CACHE})
  execute_process(COMMAND test -w ${mimbo_em_cache} RESULT_VARIABLE mimbo_em_cache_ro)
  if(mimbo_em_cache_ro)
    list(APPEND mimbo_em_env EM_CACHE=$ENV{HOME}/.cache/emscripten)
  endif()
endif()
foreach(assignment IN LISTS mimbo_em_env)
  string(REPLACE "=" ";" pair ${assignment})
  list(GET pair 0 name)
  list(GET pair 1 value)
  set(ENV{${name}} ${value})
endforeach()
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${mimbo_em_env})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${mimbo_em_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${mimbo_em_env})
