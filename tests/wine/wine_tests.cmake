# The Windows build's end-to-end test: quillstar-cli.exe under Wine loads
# and verifies a file through \\.\COM5, a Wine COM port linked to a
# tx9q52-sim of the Linux build on a pseudo-terminal. QUILLSTAR_LINUX_SIM
# names that program; without it the test is not registered.
set(QUILLSTAR_LINUX_SIM "" CACHE FILEPATH "tx9q52-sim of a Linux build, for the Wine COM port test")
if(QUILLSTAR_LINUX_SIM AND QUILLSTAR_WINE64)
  add_test(NAME wine_com_port_load_verify
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/com_port_load_verify.sh
      ${QUILLSTAR_WINE64} ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:quillstar-cli> ${QUILLSTAR_LINUX_SIM}
      ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(wine_com_port_load_verify PROPERTIES LABELS wine TIMEOUT 300)
endif()
