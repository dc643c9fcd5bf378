# The Debian and RPM packages: `cpack -G DEB` or `cpack -G RPM` in a build
# folder (README).
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${_pkg}/ruvo-smeta-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ruvo-smeta.xml)
# Software centres look the entry up by its id.
install(FILES ${_pkg}/ruvo-smeta.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME example.ruvo_smeta.RuvoSmeta.metainfo.xml)

# Menus, panels and software centres take a bitmap of their own size where
# there is one; the sizes are drawn from the one SVG.
find_program(RUVO_RSVG_CONVERT rsvg-convert)
if(NOT RUVO_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing: it draws the program's icons "
                      "(package librsvg2-bin; scripts/install-deps.sh installs it)")
endif()
set(_icons ${CMAKE_CURRENT_BINARY_DIR}/packaging/icons)
set(_svg ${PROJECT_SOURCE_DIR}/resources/icons/ruvo-smeta.svg)
set(_icon_sizes 16 22 24 32 48 64 128 256)
set(_pngs)
foreach(_size IN LISTS _icon_sizes)
  set(_png ${_icons}/${_size}x${_size}/ruvo-smeta.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_icons}/${_size}x${_size}
    COMMAND ${RUVO_RSVG_CONVERT} -w ${_size} -h ${_size} -f png -o ${_png} ${_svg}
    DEPENDS ${_svg}
    VERBATIM)
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  list(APPEND _pngs ${_png})
endforeach()
add_custom_target(ruvo_icons ALL DEPENDS ${_pngs})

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
# cpack builds nothing: what it packs is made with the program.
add_dependencies(ruvo-smeta ruvo_icons ruvo_package_docs)

set(CPACK_RPM_PACKAGE_RELEASE 1)
# RPM keeps the changelog in the package header, in its own format: the
# Debian one is rewritten entry by entry.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pkg}/changelog)
file(READ ${_pkg}/changelog _text)
string(REPLACE ";" "<semicolon>" _text "${_text}")
string(REPLACE "\n" ";" _lines "${_text}")
set(_rpm_log "")
set(_entry "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^ruvo-smeta \\(([^)]+)\\)")
    set(_version ${CMAKE_MATCH_1})
    set(_entry "")
  elseif(_line MATCHES "^  \\* (.*)$")
    string(APPEND _entry "- ${CMAKE_MATCH_1}\n")
  elseif(_line MATCHES "^    (.*)$")
    string(APPEND _entry "  ${CMAKE_MATCH_1}\n")
  elseif(_line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    string(APPEND _rpm_log "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
                           "${CMAKE_MATCH_1} - ${_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${_entry}\n")
  endif()
endforeach()
string(REPLACE "<semicolon>" ";" _rpm_log "${_rpm_log}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/rpm-changelog "${_rpm_log}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvo-smeta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Руво-Смета")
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

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_PACKAGE_RELOCATABLE OFF) # the desktop entry and man page live under /usr
set(CPACK_RPM_PACKAGE_LICENSE "Proprietary")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
set(CPACK_RPM_PACKAGE_URL "https://ruvo-smeta.example")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/rpm-changelog)
# The libraries come from rpmbuild's own dependency generator; the plugins
# and translations by the names RPM distributions give their packages.
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
set(CPACK_RPM_PACKAGE_REQUIRES "qt6-qtbase-gui, qt6-qttranslations, shared-mime-info")
# The folders belong to the system's own packages, not to this one.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/man /usr/share/man/man1
    /usr/share/mime /usr/share/mime/packages /usr/share/icons /usr/share/icons/hicolor)
foreach(_size IN LISTS _icon_sizes ITEMS scalable)
  if(_size MATCHES "^[0-9]+$")
    set(_size ${_size}x${_size})
  endif()
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${_size} /usr/share/icons/hicolor/${_size}/apps)
endforeach()
# The Debian changelog is in the header here.
set(CPACK_RPM_USER_FILELIST "%exclude /usr/share/doc/ruvo-smeta/changelog.Debian.gz"
                            "%exclude /usr/share/doc/ruvo-smeta")
# No build-id links: the package holds the programs and their data only.
# CMake has no variable for weak dependencies, so Recommends goes in as it is.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none
Recommends: libreoffice-calc
Recommends: libreoffice-writer")
include(CPack)
