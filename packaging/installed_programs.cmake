# SPDX-License-Identifier: GPL-3.0-or-later
# The two installed programs, linked and stripped as Debian's own are.

set(cardconsole_installed_programs cardconsole cardsim)

# Every symbol bound at start (-z now), so the dynamic linker can make all
# their relocations read-only (-z relro). Only their link changes, nothing
# they do.
foreach(program ${cardconsole_installed_programs})
  target_link_options(${program} PRIVATE LINKER:-z,relro LINKER:-z,now)
endforeach()

# A stripped install (cmake --install --strip, and the package) also drops
# the compilers' version notes (.comment), which plain strip keeps. Runs
# after the programs' own install rules, which strip them.
foreach(program ${cardconsole_installed_programs})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
