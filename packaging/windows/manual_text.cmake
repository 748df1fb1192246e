# SPDX-License-Identifier: GPL-3.0-or-later
# --help on Windows, which has no man, goes on with the manual page's
# hand-written parts as plain text (their header, for the program's target).
function(cardconsole_windows_manual target page)
  set(header ${CMAKE_CURRENT_BINARY_DIR}/manual/${page}_manual.h)
  add_custom_command(OUTPUT ${header}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/packaging/windows/manual_text.py
            ${PROJECT_SOURCE_DIR}/packaging/man/${page}.h2m ${header}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${page}.h2m ${PROJECT_SOURCE_DIR}/packaging/windows/manual_text.py
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/manual)
  string(TOUPPER ${page} macro)
  target_compile_definitions(${target} PRIVATE ${macro}_MANUAL_HEADER="${page}_manual.h")
endfunction()
