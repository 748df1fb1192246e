# SPDX-License-Identifier: GPL-3.0-or-later
# build-windows/cardconsole-VERSION-windows-x64.zip: the two programs,
# stripped, with the README, the licence and the Wireshark dissector, in a
# folder of the same name (scripts/build-windows.sh).
set(windows_zip_name cardconsole-${PROJECT_VERSION}-windows-x64)
set(windows_zip_folder ${PROJECT_BINARY_DIR}/zip/${windows_zip_name})
find_program(CARDCONSOLE_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
add_custom_target(windows_zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_zip_folder}
  COMMAND ${CARDCONSOLE_MINGW_STRIP} -o ${windows_zip_folder}/cardconsole.exe $<TARGET_FILE:cardconsole>
  COMMAND ${CARDCONSOLE_MINGW_STRIP} -o ${windows_zip_folder}/cardsim.exe $<TARGET_FILE:cardsim>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/packaging/wireshark/cardreader.lua ${windows_zip_folder}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${PROJECT_BINARY_DIR}/${windows_zip_name}.zip --format=zip ${windows_zip_name}
  DEPENDS cardconsole cardsim
  BYPRODUCTS ${PROJECT_BINARY_DIR}/${windows_zip_name}.zip
  VERBATIM)

