# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cpack -G DEB in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/dev package does both). CPack packs the
# same install rules the tree is tested with, so the package cannot drift from
# what `cmake --install` gives; dpkg-shlibdeps finds the library dependencies.

# What Debian asks of every package: the copyright file, and a changelog.
set(TESSEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tessel)
set(package_changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
string(TIMESTAMP package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/package/changelog.Debian
    "tessel (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}; see CHANGELOG.md for what it brings.\n\n"
    " -- The Tessel developers <tessel@example.org>  ${package_date}\n")
add_custom_command(OUTPUT ${package_changelog}
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/package/changelog.Debian > ${package_changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.Debian
    VERBATIM)
add_custom_target(tessel_package_docs ALL DEPENDS ${package_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian-copyright DESTINATION ${TESSEL_DOC_DIR} RENAME copyright)
install(FILES ${package_changelog} DESTINATION ${TESSEL_DOC_DIR})

set(CPACK_PACKAGE_NAME tessel)
set(CPACK_PACKAGE_VENDOR "The Tessel developers")
set(CPACK_PACKAGE_CONTACT "The Tessel developers <tessel@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manage the ICC colour profiles stored on colour printers")
set(CPACK_PACKAGE_DESCRIPTION "Tessel lists the ICC colour profiles a colour printer keeps on its own
storage, uploads new ones under a chosen kind, number and comment, deletes
them and shows the free space. Printers are reached over TCP/IP (PJL on
port 9100, found by address or by SNMP) or through USB. The package holds
the desktop program, the command-line tool tesselctl for scripts and many
printers, and a printer simulator.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tessel.example.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load at run time, which dpkg-shlibdeps cannot see: the
# MIME database for the desktop entry, Qt's own translations, its SVG icon
# engine, and libcrypto (opened at the first digest).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "shared-mime-info, qt6-translations-l10n, libqt6svg6, libssl3 | libssl3t64")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake)
include(CPack)
