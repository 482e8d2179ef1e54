include(GoogleTest)

# Warnings as errors for our own targets only (GoogleTest has its own flags).
function(mimbo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                                           -Wno-missing-field-initializers)
endfunction()

# mimbo_add_test(NAME [OFF_DESKTOP] SOURCES ... LIBS ...)
# A GoogleTest executable. Natively each test case is its own ctest entry; in
# the cross build the whole executable is one entry run under Wine, because
# discovering cases would start Wine once per case at build time. OFF_DESKTOP
# marks a suite that plays on the fake desktop only: under Wine it may run
# beside the tests that use the session's screen (mimbo_lock_wine_desktop).
function(mimbo_add_test name)
  cmake_parse_arguments(ARG "OFF_DESKTOP" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  mimbo_warnings(${name})
  if(CMAKE_CROSSCOMPILING)
    mimbo_wine_session()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session
                         ENVIRONMENT "MIMBO_WINEPREFIX=${MIMBO_WINEPREFIX}")
    if(ARG_OFF_DESKTOP)
      # Long and CPU-bound: started first, one at a time, at a lower
      # priority than the tests that play in real time beside them.
      set_tests_properties(${name} PROPERTIES COST 1000 RESOURCE_LOCK wine_off_desktop
                           ENVIRONMENT "MIMBO_WINEPREFIX=${MIMBO_WINEPREFIX};MIMBO_NICE=10")
    else()
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${MIMBO_WINE_DESKTOP})
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "MIMBO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# The Wine side of the cross build: a prefix of the build tree's own, so suites
# of different trees never share a wineserver, and one Xvfb and wineserver for
# the whole ctest run (setup and cleanup fixtures around every Wine test).
set(MIMBO_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the cross-built tests")
# Wine tests that use a screen, its foreground and the mouse take turns
# (RESOURCE_LOCK): ctest may run the OFF_DESKTOP suites beside them.
set(MIMBO_WINE_DESKTOP wine_desktop)
function(mimbo_wine_session)
  get_property(done GLOBAL PROPERTY MIMBO_WINE_SESSION)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY MIMBO_WINE_SESSION ON)
  set(run ${PROJECT_SOURCE_DIR}/cmake/wine-run)
  add_test(NAME wine_session_start COMMAND ${run} --start)
  add_test(NAME wine_session_stop COMMAND ${run} --stop)
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session
                       ENVIRONMENT "MIMBO_WINEPREFIX=${MIMBO_WINEPREFIX}")
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session
                       ENVIRONMENT "MIMBO_WINEPREFIX=${MIMBO_WINEPREFIX}")
  # Static linking is easy to lose with one new library; catch it here.
  find_program(MIMBO_OBJDUMP NAMES ${MINGW_PREFIX}-objdump objdump REQUIRED)
  add_test(NAME static_imports
           COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-imports ${MIMBO_OBJDUMP} ${CMAKE_BINARY_DIR})
endfunction()

# mimbo_add_dpi_test(NAME DPI COMMAND ...)
# A cross-build test run in a Wine session whose display has DPI logical pixels
# per inch: a prefix of its own (the shared session stays at 96), its screen as
# big at 100 % as the shared one. The test sees MIMBO_DPI in its environment.
function(mimbo_add_dpi_test name dpi)
  cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  math(EXPR width "1280 * ${dpi} / 96")
  math(EXPR height "1024 * ${dpi} / 96")
  set(env "MIMBO_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-dpi${dpi}" "MIMBO_DPI=${dpi}"
          "MIMBO_SCREEN=${width}x${height}")
  set(fixture wine_session_dpi${dpi})
  get_property(done GLOBAL PROPERTY MIMBO_${fixture})
  if(NOT done)
    set_property(GLOBAL PROPERTY MIMBO_${fixture} ON)
    set(run ${PROJECT_SOURCE_DIR}/cmake/wine-run)
    add_test(NAME ${fixture}_start COMMAND ${run} --start)
    add_test(NAME ${fixture}_stop COMMAND ${run} --stop)
    set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} ENVIRONMENT "${env}")
    set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} ENVIRONMENT "${env}")
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${fixture} ENVIRONMENT "${env}"
                       RESOURCE_LOCK ${MIMBO_WINE_DESKTOP})
endfunction()

# mimbo_win32_manifest(target [ADMINISTRATOR] [COMMON_CONTROLS])
# Embeds the application manifest: DPI aware, so every coordinate the program
# sees is a physical pixel, and the execution level. The program asks for
# administrator rights (ADMINISTRATOR) to send input to an elevated browser;
# tests and tools run asInvoker. COMMON_CONTROLS asks for version 6 of the
# common controls (the current look of dialogs, sliders, buttons). A target
# gets at most one manifest, so a resource script of its own must not carry
# another.
function(mimbo_win32_manifest target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "ADMINISTRATOR;COMMON_CONTROLS" "" "" ${ARGN})
  if(ARG_ADMINISTRATOR)
    set(MIMBO_EXECUTION_LEVEL requireAdministrator)
  else()
    set(MIMBO_EXECUTION_LEVEL asInvoker)
  endif()
  set(MIMBO_MANIFEST_DEPENDENCY "")
  if(ARG_COMMON_CONTROLS)
    string(CONCAT MIMBO_MANIFEST_DEPENDENCY
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\"\n"
      "                        version=\"6.0.0.0\" processorArchitecture=\"*\"\n"
      "                        publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
  endif()
  set(MIMBO_MANIFEST_NAME ${target})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest.d)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${dir}/${target}.manifest @ONLY)
  # 1 = the process's manifest, 24 = RT_MANIFEST; numbers, so no headers.
  file(CONFIGURE OUTPUT ${dir}/${target}.manifest.rc
       CONTENT "1 24 \"${dir}/${target}.manifest\"\n")
  set_source_files_properties(${dir}/${target}.manifest.rc PROPERTIES
                              OBJECT_DEPENDS ${dir}/${target}.manifest)
  target_sources(${target} PRIVATE ${dir}/${target}.manifest.rc)
endfunction()

