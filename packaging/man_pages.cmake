# SPDX-License-Identifier: GPL-3.0-or-later
# Manual pages for the two installed programs: help2man reads each one's
# --help and --version and adds the hand-written part in man/<program>.h2m
# (name, headless commands, exit status, files). Made by the build, so a page
# never describes options other than those of the program beside it; gzipped
# without name or time (gzip -9n), as Debian keeps manual pages.
#
# Neither program needs a display for --help or --version: any argument
# takes cardconsole down the path that builds no GUI.

# Sanitizer and fuzz trees are never installed or packaged; their programs
# would run instrumented here, and a leak report at exit would fail the build.
if(CARDCONSOLE_SANITIZE OR CARDCONSOLE_TSAN OR CARDCONSOLE_FUZZ)
  return()
endif()

find_program(HELP2MAN help2man REQUIRED)

set(cardconsole_man_pages)
foreach(program cardconsole cardsim)
  set(include ${CMAKE_CURRENT_LIST_DIR}/man/${program}.h2m)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --include=${include} --output=${page} $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${program} ${include}
    COMMENT "Manual page for ${program}"
    VERBATIM)
  list(APPEND cardconsole_man_pages ${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${cardconsole_man_pages})
install(FILES ${cardconsole_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
