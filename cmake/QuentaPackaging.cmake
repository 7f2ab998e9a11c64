# The system as a Debian package (cpack -G DEB in a build tree): the programs,
# libzeph32.so, the database modules, the dictionaries and the help book under
# one prefix, laid out as the program expects them beside itself, and a
# desktop entry. Besides Version, the control file carries Upgrade-Code: the
# product family's braced GUID, by which the launcher finds installed members.
# QUENTA_PACKAGE_PREFIX and QUENTA_UPGRADE_CODE are set in the root list.

if(TARGET quenta)
  install(TARGETS quenta RUNTIME DESTINATION bin)
endif()
install(TARGETS zeph32 LIBRARY DESTINATION bin)
install(TARGETS ${QUENTA_DB_MODULES} LIBRARY DESTINATION bin/Database)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Locale/ DESTINATION bin/Locale)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Help/ DESTINATION bin/Help)
configure_file(${CMAKE_SOURCE_DIR}/data/quenta.desktop.in ${CMAKE_BINARY_DIR}/quenta.desktop @ONLY)
# The desktop finds entries only in its own folder, outside the prefix.
install(FILES ${CMAKE_BINARY_DIR}/quenta.desktop DESTINATION /usr/share/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KTW")
set(CPACK_PACKAGE_CONTACT "Quenta maintainers <quenta@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Workshop vehicle diagnosis")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUENTA_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
# CPack writes only the fields it knows: the upgrade code is added afterwards.
set(QUENTA_PACKAGE_FIELDS_SCRIPT ${CMAKE_BINARY_DIR}/QuentaPackageFields.cmake)
file(WRITE ${QUENTA_PACKAGE_FIELDS_SCRIPT}
  "set(QUENTA_UPGRADE_CODE \"${QUENTA_UPGRADE_CODE}\")\n"
  "include(${CMAKE_SOURCE_DIR}/cmake/AddPackageFields.cmake)\n")
set(CPACK_POST_BUILD_SCRIPTS ${QUENTA_PACKAGE_FIELDS_SCRIPT})
include(CPack)
