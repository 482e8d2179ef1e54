include(GoogleTest)

# Warnings as errors for our own targets only (GoogleTest has its own flags).
function(mimbo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                                           -Wno-missing-field-initializers)
endfunction()

# mimbo_add_test(NAME SOURCES ... LIBS ...)
# A GoogleTest executable. Natively each test case is its own ctest entry; in
# the cross build the whole executable is one entry run under Wine, because
# discovering cases would start Wine once per case at build time.
function(mimbo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  mimbo_warnings(${name})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "MIMBO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
