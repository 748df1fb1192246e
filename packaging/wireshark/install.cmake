# SPDX-License-Identifier: GPL-3.0-or-later
# The Wireshark dissector, installed where Wireshark loads global Lua plugins
# on Debian: the version-independent plugins folder of the multiarch library
# directory ("Global Lua Plugins" in `tshark -G folders`). The version folder
# beside it (plugins/4.0) holds compiled plugins only, so it is not used.
# Relative, so it lands under the package's /usr; with `cmake --install`
# Wireshark finds it when the prefix is /usr (it does not look in /usr/local).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(cardconsole_wireshark_default lib/${CMAKE_LIBRARY_ARCHITECTURE}/wireshark/plugins)
else()
  set(cardconsole_wireshark_default lib/wireshark/plugins)
endif()
set(CARDCONSOLE_WIRESHARK_LUA_DIR ${cardconsole_wireshark_default} CACHE STRING
    "Where the Wireshark dissector is installed, relative to the prefix")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/cardreader.lua DESTINATION ${CARDCONSOLE_WIRESHARK_LUA_DIR})
