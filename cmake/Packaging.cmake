# SPDX-License-Identifier: GPL-3.0-or-later
# Debian packages through CPack: `tavik` with the desktop program and
# `tavik-upload-server` with the service alone, so that a server gets no
# desktop libraries. Beside them a tarball of the desktop program's tree for
# those who unpack it anywhere (`cpack -G TGZ`, PackageTarball.cmake).
# scripts/package builds them.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavik)
set(CPACK_PACKAGE_VENDOR "The Tavik developers")
set(CPACK_PACKAGE_CONTACT "The Tavik developers <developers@tavik.app>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tavik.app")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL desktop server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# An install prefix for the packages apart from the build's, so that any
# configured build dir can be packaged.
if(NOT CPACK_PACKAGING_INSTALL_PREFIX)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME tavik)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION graphics)
# The Qt platform plugin is loaded at run time, so shlibdeps does not see it.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "screenshot tool in the system tray
Tavik lives in the system tray of an X11 desktop. A shortcut freezes the
screen under the pointer: drag out an area, mark it up with arrows, shapes,
text, counters and blur, then copy it, save it as PNG or upload it and get a
link on the clipboard. It also takes the whole screen and scrolling captures
of pages longer than the screen, from shortcuts, the tray or the command line.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tavik-upload-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/data/debian/server/postinst
    ${PROJECT_SOURCE_DIR}/data/debian/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "image upload service for Tavik
The HTTPS service that Tavik uploads screenshots to: it hands out device
keys, stores PNG images with per-device and per-address limits, and serves
them back by link. Comes with a hardened systemd unit that runs it as a
user of its own; it is not enabled until a certificate is in place.")

# Debian wants a copyright file and a changelog in each package's doc folder.
foreach(component desktop server)
    string(TOUPPER ${component} upper)
    set(TAVIK_DEB_PACKAGE ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    set(doc ${CMAKE_BINARY_DIR}/debian/${TAVIK_DEB_PACKAGE})
    configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${doc}/changelog @ONLY)
    add_custom_command(OUTPUT ${doc}/changelog.gz
        COMMAND gzip -9nkf ${doc}/changelog
        DEPENDS ${doc}/changelog VERBATIM)
    list(APPEND tavik_deb_docs ${doc}/changelog.gz)
    install(FILES ${doc}/changelog.gz ${PROJECT_SOURCE_DIR}/data/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TAVIK_DEB_PACKAGE} COMPONENT ${component})
endforeach()
add_custom_target(tavik_deb_docs ALL DEPENDS ${tavik_deb_docs})

# The tarball's name and its top folder; its settings are made per generator.
set(CPACK_TAVIK_TARBALL_NAME "tavik-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_TAVIK_MANIFEST_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/TarballManifest.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageTarball.cmake)

include(CPack)
