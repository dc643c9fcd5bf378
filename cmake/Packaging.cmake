# The Debian package: `cpack -G DEB` in a build folder (README).
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${_pkg}/ruvo-smeta-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ruvo-smeta.xml)

# Debian keeps man pages and changelogs compressed.
find_program(RUVO_GZIP gzip REQUIRED)
set(_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${_gz}/ruvo-smeta-cli.1.gz ${_gz}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_gz}
  COMMAND ${RUVO_GZIP} -9nc ${_pkg}/ruvo-smeta-cli.1 > ${_gz}/ruvo-smeta-cli.1.gz
  COMMAND ${RUVO_GZIP} -9nc ${_pkg}/changelog > ${_gz}/changelog.gz
  DEPENDS ${_pkg}/ruvo-smeta-cli.1 ${_pkg}/changelog
  VERBATIM)
add_custom_target(ruvo_package_docs ALL DEPENDS ${_gz}/ruvo-smeta-cli.1.gz ${_gz}/changelog.gz)
install(FILES ${_gz}/ruvo-smeta-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_gz}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ruvo-smeta RENAME changelog.Debian.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvo-smeta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Руво-Смета <dev@ruvo-smeta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cost estimates for construction and renovation")
set(CPACK_PACKAGE_DESCRIPTION
    "Руво-Смета draws up cost estimates from catalogues of work rates and materials,
with sections, coefficients, overheads and VAT, and makes the documents that go
to the customer (estimate, act, commercial offer, local estimate) as
spreadsheet and PDF files. It keeps customers, objects and contractors, a cash
book and a room calculator. The user interface is Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins are loaded, not linked: the window needs the platform plugins,
# Russian dialog buttons come with the translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, shared-mime-info")
# PDF, preview and print go through LibreOffice; the program says so when
# it is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc, libreoffice-writer")
include(CPack)
