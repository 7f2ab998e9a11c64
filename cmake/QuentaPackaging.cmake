# The system as a Debian package (cpack -G DEB; scripts/package.sh builds it
# from a Release tree with Debian's hardening flags): the programs,
# libzeph32.so, libelmlink.so, the database modules, dictionaries, help, model list and
# manual under one prefix, laid out as the program expects them beside
# itself; the driver action (libpelmock.so, quenta-action-host), the box's
# driver package and the registration tool; a desktop entry and an icon;
# copyright and changelog. The install scripts register libzeph32.so and
# libelmlink.so in the machine root and run the driver action. Besides Version, the control file
# carries Upgrade-Code: the product family's braced GUID, by which the
# launcher finds installed members. QUENTA_PACKAGE_PREFIX,
# QUENTA_MACHINE_ROOT_DIR and QUENTA_UPGRADE_CODE are set in the root list.

set(QUENTA_PACKAGE_TARGETS zeph32 elmlink ${QUENTA_DB_MODULES} pelmock quenta-action-host quenta-register)
if(TARGET quenta)
  list(APPEND QUENTA_PACKAGE_TARGETS quenta)
  install(TARGETS quenta RUNTIME DESTINATION bin)
endif()
# What the package carries, without the tests: scripts/package.sh builds this.
add_custom_target(quenta_package_contents)
add_dependencies(quenta_package_contents ${QUENTA_PACKAGE_TARGETS})

install(TARGETS zeph32 elmlink pelmock LIBRARY DESTINATION bin)
install(TARGETS quenta-action-host quenta-register RUNTIME DESTINATION bin)
install(TARGETS ${QUENTA_DB_MODULES} LIBRARY DESTINATION bin/Database)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Locale/ DESTINATION bin/Locale)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Help/ DESTINATION bin/Help)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Manual/ DESTINATION bin/Manual)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Model/ DESTINATION bin/Model)
set(driver_package ${CMAKE_SOURCE_DIR}/drvinstall/package)
install(FILES ${driver_package}/quenta-box.inf ${driver_package}/60-quenta-box.rules DESTINATION driver)
install(PROGRAMS ${driver_package}/install-driver DESTINATION driver)

# The desktop finds entries and icons only in its own folders, outside the prefix.
configure_file(${CMAKE_SOURCE_DIR}/data/quenta.desktop.in ${CMAKE_BINARY_DIR}/quenta.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quenta.desktop DESTINATION /usr/share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/quenta.svg DESTINATION /usr/share/icons/hicolor/scalable/apps)

# Debian policy 12.5 and 12.7: the copyright file and the changelog, compressed with gzip -9n.
set(package_data ${CMAKE_SOURCE_DIR}/data/package)
file(STRINGS ${package_data}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^quenta \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/package/changelog does not start with version ${PROJECT_VERSION}")
endif()
set(package_changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${package_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND sh -c "gzip -9n <'${package_data}/changelog' >'${package_changelog}'"
  DEPENDS ${package_data}/changelog VERBATIM)
add_custom_target(quenta_package_changelog ALL DEPENDS ${package_changelog})
add_dependencies(quenta_package_contents quenta_package_changelog)
install(FILES ${package_data}/copyright ${package_changelog} DESTINATION /usr/share/doc/quenta)

foreach(script postinst prerm postrm)
  configure_file(${package_data}/${script}.in ${CMAKE_BINARY_DIR}/package/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND package_scripts ${CMAKE_BINARY_DIR}/package/${script})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KTW")
set(CPACK_PACKAGE_CONTACT "Quenta maintainers <quenta@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workshop vehicle diagnosis with the KTW interface box")
set(CPACK_PACKAGE_DESCRIPTION [[
Quenta identifies a vehicle's ECUs over KWP2000 (ISO 14230) and reads
live data, trouble codes and freeze frames. It runs active tests and the
ABS air-bleeding procedure, dumps raw data, records with triggers,
compares, prints and saves.

It talks to the vehicle through the Zeph32 J2534 pass-thru library and
the KTW interface box on a serial port or USB. Installing the package
registers the library and installs the box's driver package and udev
rule.]])
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUENTA_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Depends: from the ELF files (dpkg-shlibdeps); the manual and web pages open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_scripts})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# CPack writes only the fields it knows: the upgrade code is added afterwards.
set(QUENTA_PACKAGE_FIELDS_SCRIPT ${CMAKE_BINARY_DIR}/QuentaPackageFields.cmake)
file(WRITE ${QUENTA_PACKAGE_FIELDS_SCRIPT}
  "set(QUENTA_UPGRADE_CODE \"${QUENTA_UPGRADE_CODE}\")\n"
  "include(${CMAKE_SOURCE_DIR}/cmake/AddPackageFields.cmake)\n")
set(CPACK_POST_BUILD_SCRIPTS ${QUENTA_PACKAGE_FIELDS_SCRIPT})
include(CPack)
