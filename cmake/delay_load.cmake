# System DLLs loaded at their first call instead of before main, in the
# mingw-w64 build: each imported DLL costs start-up time under Wine, and some
# are needed only once the window is up (the file dialog, the port list,
# opening the help). Elsewhere the libraries are linked as usual.
#   quillstar_link_delay_loaded(TARGET PUBLIC|PRIVATE|INTERFACE LIB...)
# Each LIB's delay-load import library is made at build time from
# mingw-w64's own import library (its __imp_ symbols are the DLL's export
# names on x64), so no list of functions is kept here.
#
# The plain import libraries that CMake adds to every link come after these,
# so they take no function of a delay-loaded DLL. advapi32 stays as it is:
# under Wine user32 and gdi32 load it before main all the same.
#
# A DLL that cannot be loaded raises an exception at that first call. These
# are system DLLs that every Windows 10 and 11 has, so nothing catches it.

if(CMAKE_SCRIPT_MODE_FILE)
  # The build step: IMPORT_LIB, OUT (the delay library), NM and DLLTOOL.
  execute_process(COMMAND ${DLLTOOL} --identify ${IMPORT_LIB}
    OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${NM} -g --defined-only ${IMPORT_LIB}
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[ \t]I __imp_[^\r\n]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE "^[ \t]I __imp_" "")
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  if(NOT imports)
    message(FATAL_ERROR "${IMPORT_LIB} names no function of ${dll}")
  endif()
  list(JOIN imports "\n" exports)
  get_filename_component(name ${OUT} NAME_WE)
  get_filename_component(dir ${OUT} DIRECTORY)
  file(WRITE ${dir}/${name}.def "LIBRARY \"${dll}\"\nEXPORTS\n${exports}\n")
  # A temporary prefix of its own: several of these may run at once in the
  # same folder.
  execute_process(COMMAND ${DLLTOOL} --input-def ${name}.def --output-delaylib ${OUT} --temp-prefix ${name}
    WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

function(quillstar_link_delay_loaded target scope)
  if(NOT MINGW)
    target_link_libraries(${target} ${scope} ${ARGN})
    return()
  endif()
  foreach(lib IN LISTS ARGN)
    set(delayed quillstar_delay_${lib})
    if(NOT TARGET ${delayed})
      find_library(QUILLSTAR_IMPORT_LIB_${lib} NAMES lib${lib}.a REQUIRED)
      set(out ${CMAKE_BINARY_DIR}/delay-load/lib${lib}_delay.a)
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay-load)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIMPORT_LIB=${QUILLSTAR_IMPORT_LIB_${lib}} -DOUT=${out}
          -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        DEPENDS ${QUILLSTAR_IMPORT_LIB_${lib}} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        VERBATIM)
      add_custom_target(${delayed}_import_library DEPENDS ${out})
      # Its calls go through __delayLoadHelper2, which libmingwex (linked
      # to every program) has.
      add_library(${delayed} INTERFACE)
      target_link_libraries(${delayed} INTERFACE ${out})
      add_dependencies(${delayed} ${delayed}_import_library)
    endif()
    target_link_libraries(${target} ${scope} ${delayed})
  endforeach()
endfunction()
