# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package built with CPack: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cardconsole)
# Set in one place, packaging/package_docs.cmake, with the changelog that names it too.
set(CPACK_PACKAGE_CONTACT "${CARDCONSOLE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libc6, libstdc++6, fonts-nanum, libpcap0.8")
# The Wireshark dissector it installs is read by either.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireshark | tshark")
# CPack starts each line with the one space the control file needs; a line
# given with a space of its own would show as preformatted text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Plays the TCP server for card-reader devices: shows their traffic in hex,\nsends commands by list position and answers card reports. Includes the\ncardsim device simulator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs go in without their symbols; a build tree keeps them for debugging.
set(CPACK_STRIP_FILES ON)
include(CPack)
