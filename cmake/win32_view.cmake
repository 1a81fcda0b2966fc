# quillstar.exe: the core's window with the Win32 view (src/win32), one
enable_language(RC)
# static program. Its resources (icon from packaging/icons, manifest,
# version) are written at build time.
file(GLOB QUILLSTAR_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/win32/*.cpp)
list(FILTER QUILLSTAR_WIN32_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(quillstar_win32_view STATIC ${QUILLSTAR_WIN32_SOURCES})
target_compile_definitions(quillstar_win32_view PUBLIC UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                                                       _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_link_libraries(quillstar_win32_view PUBLIC quillstar_core quillstar_build_info comctl32 uxtheme gdi32)
# The file dialogs and opening the help come after the window is shown.
quillstar_link_delay_loaded(quillstar_win32_view PUBLIC comdlg32 shell32)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUILLSTAR_ICON_PNGS)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND QUILLSTAR_ICON_PNGS ${CMAKE_CURRENT_LIST_DIR}/../packaging/icons/quillstar-${size}.png)
endforeach()
set(QUILLSTAR_ICO ${CMAKE_CURRENT_BINARY_DIR}/generated/quillstar.ico)
add_custom_command(OUTPUT ${QUILLSTAR_ICO}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/png_ico.py ${QUILLSTAR_ICO} ${QUILLSTAR_ICON_PNGS}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/png_ico.py ${QUILLSTAR_ICON_PNGS}
  VERBATIM)
set(QUILLSTAR_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../src/win32/quillstar.manifest)
string(REPLACE "." "," QUILLSTAR_VERSION_COMMAS "${PROJECT_VERSION},0,0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/win32/quillstar.rc.in ${CMAKE_CURRENT_BINARY_DIR}/generated/quillstar.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/quillstar.rc PROPERTIES
  OBJECT_DEPENDS "${QUILLSTAR_ICO};${QUILLSTAR_MANIFEST}")

add_executable(quillstar WIN32 ${CMAKE_CURRENT_LIST_DIR}/../src/win32/main.cpp
                               ${CMAKE_CURRENT_BINARY_DIR}/generated/quillstar.rc)
target_link_libraries(quillstar PRIVATE quillstar_win32_view)
include(${CMAKE_CURRENT_LIST_DIR}/win32_packages.cmake)
