# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged tree of the tarball, before it is packed: writes
# tavik.manifest at the top with every file and link of the tree, one path a
# line, relative to the top. An unpacked Tavik moves these files, and only
# these, into the applications folder; whatever else the user puts beside
# them stays where it is.
set(tree "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
list(REMOVE_ITEM files tavik.manifest)
list(SORT files)
list(JOIN files "\n" lines)
file(WRITE "${tree}/tavik.manifest"
    "# The files of Tavik ${CPACK_PACKAGE_VERSION}, relative to this folder.\n${lines}\n")
