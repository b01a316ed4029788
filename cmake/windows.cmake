# What a build for Windows needs beyond the Linux build's: SDL2 for Windows,
# the build-time tools built for the build machine, and wine to run the
# tests (cross builds from Debian with cmake/mingw-w64-x86_64.cmake; see
# the windows preset in CMakePresets.json).

# A test program, which the build runs under wine to list its tests.
function(msnedit_test_program target)
  if(TARGET msnedit_wine_ready)
    add_dependencies(${target} msnedit_wine_ready)
  endif()
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

# SDL2 for Windows, built once from Debian's source package into the build
# tree (Debian ships none), statically: the program stays one file.
set(MSNEDIT_SDL2_CACHE ${CMAKE_BINARY_DIR}/sdl2 CACHE PATH "Where tools/build-sdl2-windows keeps SDL2 for Windows")
if(NOT MSNEDIT_WINDOW STREQUAL OFF AND NOT EXISTS ${MSNEDIT_SDL2_CACHE}/install/.complete)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/build-sdl2-windows ${MSNEDIT_SDL2_CACHE} ${CMAKE_TOOLCHAIN_FILE}
                  RESULT_VARIABLE sdl2_result)
  if(NOT sdl2_result EQUAL 0)
    message(WARNING "SDL2 for Windows could not be built (tools/build-sdl2-windows)")
  endif()
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${MSNEDIT_SDL2_CACHE}/install)

# The programs that run while building (the window's glyph table, its icon)
# come from a build of this tree for the build machine, in host/: their
# output is then the Linux build's, byte for byte.
include(ExternalProject)
set(MSNEDIT_HOST_TOOLS ${CMAKE_BINARY_DIR}/host)
ExternalProject_Add(
  msnedit_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${MSNEDIT_HOST_TOOLS}
  # The preset windows-host (CMakePresets.json) says how it is configured.
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_SOURCE_DIR} ${CMAKE_COMMAND} --preset windows-host -B
                    ${MSNEDIT_HOST_TOOLS} -DMSNEDIT_WERROR=${MSNEDIT_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${MSNEDIT_HOST_TOOLS} --target msnedit_font_gen msnedit_icon_gen
                msnedit_new_mission_gen
  BUILD_BYPRODUCTS ${MSNEDIT_HOST_TOOLS}/window-host/msnedit_font_gen ${MSNEDIT_HOST_TOOLS}/msnedit_icon_gen
                   ${MSNEDIT_HOST_TOOLS}/msnedit_new_mission_gen
  INSTALL_COMMAND ""
  # Its sources are this tree's: ninja there decides what is out of date.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

# The tests run under wine, in a prefix of the build tree's own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MSNEDIT_WINE wine)
  if(MSNEDIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run --prefix ${CMAKE_BINARY_DIR}/wine)
    # The prefix set up and its server started before any test program is
    # run to list its tests (msnedit_test_program).
    add_custom_target(msnedit_wine_ready COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start VERBATIM)
  else()
    message(STATUS "wine not found: the Windows tests cannot run here (tools/install-deps windows installs it)")
  endif()
endif()
