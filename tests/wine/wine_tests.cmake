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
  # The system's port list and open failures with COM5 linked.
  add_test(NAME wine_com_ports
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/com_ports.sh
      ${QUILLSTAR_WINE64} ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:unit_tests> ${QUILLSTAR_LINUX_SIM})
  set_tests_properties(wine_com_ports PROPERTIES LABELS wine TIMEOUT 120)
endif()

# The Win32 window worked through window messages by a driver program, on
# the same simulated chip through \\.\COM5; it needs an X display (the
# Windows test script starts one).
if(QUILLSTAR_LINUX_SIM AND QUILLSTAR_WINE64 AND TARGET quillstar)
  file(GLOB window_driver_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/driver/*.cpp)
  add_executable(window_driver ${window_driver_sources})
  target_link_libraries(window_driver PRIVATE quillstar_win32_view)
  add_test(NAME wine_window_flows
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_flows.sh
      ${QUILLSTAR_WINE64} ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:quillstar> $<TARGET_FILE:window_driver>
      ${QUILLSTAR_LINUX_SIM} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/screenshots/main-window-win32.png)
  set_tests_properties(wine_window_flows PROPERTIES LABELS wine TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

# The Windows setup installed and uninstalled silently in a fresh Wine
# prefix of its own, the installed window started from where it was put
# (it needs an X display, as above), and the zip beside it.
if(QUILLSTAR_WINE64 AND TARGET windows_packages AND TARGET window_start)
  add_test(NAME wine_setup_install
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/setup_install.sh
      ${QUILLSTAR_WINE64} ${QUILLSTAR_SETUP} ${QUILLSTAR_ZIP} $<TARGET_FILE:window_start> ${PROJECT_VERSION}
      ${CMAKE_BINARY_DIR}/wine-prefix-setup)
  set_tests_properties(wine_setup_install PROPERTIES LABELS wine TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

# quillstar-cli.exe handing its job to the window holding \\.\COM5 through
# the window's named pipe; an X display as above.
if(QUILLSTAR_LINUX_SIM AND QUILLSTAR_WINE64 AND TARGET quillstar)
  add_executable(handoff_driver ${CMAKE_CURRENT_LIST_DIR}/handoff_driver.cpp)
  target_link_libraries(handoff_driver PRIVATE quillstar_core)
  add_test(NAME wine_window_handoff
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_handoff.sh
      ${QUILLSTAR_WINE64} ${CMAKE_BINARY_DIR}/wine-prefix $<TARGET_FILE:quillstar> $<TARGET_FILE:quillstar-cli>
      $<TARGET_FILE:handoff_driver> ${QUILLSTAR_LINUX_SIM} ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(wine_window_handoff PROPERTIES LABELS wine TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
