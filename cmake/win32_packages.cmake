# The Windows setup and zip, built with the programs when NSIS is there:
#   quillstar-<version>-win64-setup.exe  (packaging/windows/quillstar.nsi)
#   quillstar-<version>-win64.zip        (a folder of the same program files)
# Both take the programs and the help page from one folder, laid out as the
# install folder is.

# The programs as shipped, in the setup, the zip and the size figure:
# without their symbol tables, which are half of a static program's size.
foreach(program quillstar quillstar-cli)
  target_link_options(${program} PRIVATE $<$<CONFIG:Release>:-s>)
endforeach()

find_program(QUILLSTAR_MAKENSIS makensis)
if(NOT QUILLSTAR_MAKENSIS)
  message(STATUS "makensis not found: no Windows setup (Debian's nsis package)")
  return()
endif()

set(QUILLSTAR_PACKAGE_NAME quillstar-${PROJECT_VERSION}-win64)
set(QUILLSTAR_PACKAGE_FILES ${CMAKE_BINARY_DIR}/packages/${QUILLSTAR_PACKAGE_NAME})
set(QUILLSTAR_SETUP ${CMAKE_BINARY_DIR}/packages/${QUILLSTAR_PACKAGE_NAME}-setup.exe)
set(QUILLSTAR_ZIP ${CMAKE_BINARY_DIR}/packages/${QUILLSTAR_PACKAGE_NAME}.zip)
set(QUILLSTAR_NSI ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/quillstar.nsi)
set(QUILLSTAR_HELP ${CMAKE_CURRENT_LIST_DIR}/../docs/quillstar-help.html)

add_custom_command(OUTPUT ${QUILLSTAR_SETUP} ${QUILLSTAR_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUILLSTAR_PACKAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLSTAR_PACKAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quillstar> $<TARGET_FILE:quillstar-cli> ${QUILLSTAR_HELP}
    ${QUILLSTAR_PACKAGE_FILES}
  COMMAND ${QUILLSTAR_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DFILES=${QUILLSTAR_PACKAGE_FILES}
    -DICON=${QUILLSTAR_ICO} -DOUTFILE=${QUILLSTAR_SETUP} ${QUILLSTAR_NSI}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QUILLSTAR_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/packages
    ${CMAKE_COMMAND} -E tar cf ${QUILLSTAR_ZIP} --format=zip ${QUILLSTAR_PACKAGE_NAME}
  DEPENDS quillstar quillstar-cli ${QUILLSTAR_HELP} ${QUILLSTAR_NSI} ${QUILLSTAR_ICO}
  COMMENT "Windows setup and zip: ${QUILLSTAR_PACKAGE_NAME}"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${QUILLSTAR_SETUP} ${QUILLSTAR_ZIP})
