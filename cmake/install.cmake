# Install rules and the Debian package (CPack). Included last from the top
# CMakeLists.txt, so that every program target exists; a program that is not
# built (quillstar-cli until it exists, quillstar without the GUI) is skipped
# together with its manual page and, for the window, its desktop files.
#
#   cmake --install <build> [--prefix DIR]   bin/, share/doc/quillstar/, man pages,
#                                            desktop entry, icons, AppStream metadata
#   ./package.sh                             the .deb (see there)

include(GNUInstallDirs)

set(QUILLSTAR_APP_ID org.quillstar.Quillstar)
set(QUILLSTAR_HOMEPAGE "https://quillstar.example" CACHE STRING
  "Home page named by the package and its AppStream metadata (the screenshot is expected below it)")
set(QUILLSTAR_MAINTAINER "Quillstar maintainers <maintainers@users.noreply.c-seed-402cabd2.example>"
  CACHE STRING "Maintainer of the Debian package")
# The help page's place relative to the programs' bin/: the program looks for
# it there (src/qt/qt_shell.cpp), so it is not a free choice.
set(QUILLSTAR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillstar)
set(QUILLSTAR_PACKAGING ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# packaging/changelog holds the package's releases: its top entry gives the
# Debian revision and the release date that the metadata and the manual pages
# show. scripts/check-package.sh checks that its version is the project's.
file(STRINGS ${QUILLSTAR_PACKAGING}/changelog QUILLSTAR_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QUILLSTAR_CHANGELOG_TOP MATCHES "^quillstar \\(([^)]+)-([^)-]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line names no version")
endif()
set(QUILLSTAR_DEBIAN_REVISION ${CMAKE_MATCH_2})
file(STRINGS ${QUILLSTAR_PACKAGING}/changelog QUILLSTAR_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT QUILLSTAR_CHANGELOG_TRAILER MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the first entry has no date")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
math(EXPR day "${CMAKE_MATCH_1}")
foreach(part month day)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(QUILLSTAR_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})

set(generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(compressed)  # files installed gzipped (-n: no name or time inside)
macro(quillstar_gzip source target)
  add_custom_command(OUTPUT ${target}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    COMMAND gzip -9nf ${target}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed ${target}.gz)
endmacro()

# Programs, and each one's manual page (docs/man/<program>.1.in).
set(installed_programs)
foreach(program quillstar quillstar-cli tx9q52-sim)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND installed_programs ${program})
  set(page ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${program}.1.in)
  if(EXISTS ${page})
    configure_file(${page} ${generated}/${program}.1 @ONLY)
    quillstar_gzip(${generated}/${program}.1 ${generated}/man1/${program}.1)
    install(FILES ${generated}/man1/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

install(FILES docs/quillstar-help.html ${QUILLSTAR_PACKAGING}/copyright DESTINATION ${QUILLSTAR_DOC_DIR})
# Registers the help page with doc-base, which reads only /usr/share/doc-base:
# the paths in it are the package's.
install(FILES ${QUILLSTAR_PACKAGING}/quillstar.doc-base
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME quillstar)
quillstar_gzip(${QUILLSTAR_PACKAGING}/changelog ${generated}/changelog.Debian)
install(FILES ${generated}/changelog.Debian.gz DESTINATION ${QUILLSTAR_DOC_DIR})

if(TARGET quillstar)
  install(FILES ${QUILLSTAR_PACKAGING}/${QUILLSTAR_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  list(TRANSFORM installed_programs REPLACE "(.+)" "    <binary>\\1</binary>" OUTPUT_VARIABLE provides)
  list(JOIN provides "\n" QUILLSTAR_PROVIDES)
  configure_file(${QUILLSTAR_PACKAGING}/${QUILLSTAR_APP_ID}.metainfo.xml.in
    ${generated}/${QUILLSTAR_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/${QUILLSTAR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${QUILLSTAR_PACKAGING}/icons/quillstar.svg
    DESTINATION ${icons}/scalable/apps RENAME ${QUILLSTAR_APP_ID}.svg)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${QUILLSTAR_PACKAGING}/icons/quillstar-${size}.png
      DESTINATION ${icons}/${size}x${size}/apps RENAME ${QUILLSTAR_APP_ID}.png)
  endforeach()
endif()

# Everything the install rules need, without the tests and benchmarks:
# ./package.sh builds only this.
add_custom_target(quillstar_installed ALL DEPENDS ${compressed})
add_dependencies(quillstar_installed ${installed_programs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillstar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUILLSTAR_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/deb)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${QUILLSTAR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLSTAR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUILLSTAR_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loader and terminal for the TX9Q52 microcontroller")
set(CPACK_PACKAGE_DESCRIPTION [=[
Quillstar programs and examines a TX9Q52 microcontroller through the serial
ROM loader built into the chip. Its one window is a serial terminal (text,
hexadecimal or mixed display, typed keys, log capture, file send) and a
control panel for the loader: registers, CRC, erase, dump and display, load
and verify of Intel HEX files, cancel and reload.

The port name SIM opens a simulated TX9Q52, so everything works without
hardware; tx9q52-sim serves the same simulated chip on a pseudo-terminal.
quillstar-cli runs the loader commands from the command line, on one chip or
on several at once.

To use a serial port the user must be in the dialout group
(sudo adduser USER dialout, then log in again).]=])
# Dependencies from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's rules for what a package holds: stripped programs, 0755 folders
# and programs, 0644 files, control files with the permissions dpkg expects.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
