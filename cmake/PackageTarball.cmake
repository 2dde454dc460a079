# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack once per generator. The tarball (TGZ) holds the desktop
# program alone, as an install lays it out but relative to the tarball's top
# folder instead of /usr, so that it runs from wherever it is unpacked; a
# manifest of its files goes with it. The Debian packages are left as they are.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/")
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    # One tree of the desktop component: the service has a package of its own.
    list(TRANSFORM CPACK_INSTALL_CMAKE_PROJECTS REPLACE "^ALL$" desktop)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_TAVIK_TARBALL_NAME}")
    set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_TAVIK_MANIFEST_SCRIPT}")
endif()
