# SPDX-License-Identifier: GPL-3.0-or-later
# What Debian expects beside a package's files: its copyright in the
# machine-readable format and, for a package that is its own upstream, its
# changelog, both in share/doc/cardconsole. Installed by cmake --install as
# well, so an installed tree carries them too.

# The package's maintainer, named in the .deb's Maintainer field and in the
# changelog's entries; set it for a build of your own:
#   cmake -DCARDCONSOLE_MAINTAINER="Jane Doe <jane@example.com>" ...
set(CARDCONSOLE_MAINTAINER "Card console developers <cardconsole@example.org>" CACHE STRING
    "Name and mail address of the package's maintainer")

# The changelog is written by hand (packaging/debian/changelog.in), so a
# build from a tarball without the history makes the same one.
set(cardconsole_doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${cardconsole_doc_dir}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${cardconsole_doc_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${cardconsole_doc_dir}/changelog.Debian ${cardconsole_doc_dir}/changelog
  COMMAND gzip -9nf ${cardconsole_doc_dir}/changelog
  DEPENDS ${cardconsole_doc_dir}/changelog.Debian
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${cardconsole_doc_dir}/changelog.gz)

install(FILES ${cardconsole_doc_dir}/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
