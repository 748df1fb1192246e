# A Debian package built with CPack: cpack -G DEB in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cardconsole)
set(CPACK_PACKAGE_CONTACT "Card console developers <cardconsole@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libc6, libstdc++6, fonts-nanum, libpcap0.8")
# The Wireshark dissector it installs is read by either.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wireshark | tshark")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Plays the TCP server for card-reader devices: shows their traffic in hex,\n sends commands by list position and answers card reports. Includes the\n cardsim device simulator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
