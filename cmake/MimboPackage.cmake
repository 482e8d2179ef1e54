# The download: `cmake --build --preset windows --target package` writes
# QuarroMimbo-<version>-win64.zip into the build tree's root, holding the
# program, a read-me for Windows users and the licence.
install(TARGETS QuarroMimbo RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QuarroMimbo)
set(CPACK_PACKAGE_VERSION 4.3)
set(CPACK_PACKAGE_FILE_NAME QuarroMimbo-4.3-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_VENDOR "the Quarro Mimbo developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
