# mimbo_embed_bitmaps(TARGET target DIR dir SYMBOL name)
# Compiles every <id>.bmp in DIR into TARGET as a byte array, reachable through
# `std::span<const EmbeddedBitmap> name()` (imaging/bitmap_resources.h). The
# table is generated at build time by a CMake script, so native and Windows
# builds carry the very same bytes.
set(MIMBO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_bitmaps_script.cmake)

function(mimbo_embed_bitmaps)
  cmake_parse_arguments(ARG "" "TARGET;DIR;SYMBOL" "" ${ARGN})
  file(GLOB bitmaps CONFIGURE_DEPENDS ${ARG_DIR}/*.bmp)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}.cpp)
  # The list of files as a dependency of its own, so that removing a bitmap
  # regenerates the table too (the glob re-runs configuration on any change).
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}.list)
  if(EXISTS ${list_file})
    file(READ ${list_file} old_list)
    if(NOT old_list STREQUAL "${bitmaps}")
      file(WRITE ${list_file} "${bitmaps}")
    endif()
  else()
    file(WRITE ${list_file} "${bitmaps}")
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDIR=${ARG_DIR} -DOUT=${out} -DSYMBOL=${ARG_SYMBOL}
            -P ${MIMBO_EMBED_SCRIPT}
    DEPENDS ${bitmaps} ${list_file} ${MIMBO_EMBED_SCRIPT}
    COMMENT "Embedding bitmaps of ${ARG_DIR}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${out})
endfunction()
