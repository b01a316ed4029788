# The window's picture of the display model, without any graphics library:
# the glyph table generated from the ROM font, and the frame renderer. Then
# the back end and its program (backend.cmake).
#
# The window is built where what it needs is found (MSNEDIT_WINDOW AUTO), or
# always (ON: configure fails naming what is missing), or never (OFF); the
# terminal program needs none of it.
set(MSNEDIT_WINDOW AUTO CACHE STRING "Build msnedit-window, the desktop window: AUTO, ON or OFF")
set_property(CACHE MSNEDIT_WINDOW PROPERTY STRINGS AUTO ON OFF)
if(MSNEDIT_WINDOW STREQUAL OFF)
  return()
endif()

# The IBM EGA's 8 x 14 ROM font, as Debian's fonts-pc has it in outlines on a
# pixel grid (CC BY-SA 4.0), read at build time with FreeType.
set(MSNEDIT_ROM_FONT /usr/share/fonts/pc/Px_IBM_EGA8.ttf CACHE FILEPATH "The 8 x 14 ROM font for the window's glyphs")

set(window_missing)
if(NOT EXISTS ${MSNEDIT_ROM_FONT})
  list(APPEND window_missing "the font ${MSNEDIT_ROM_FONT} (package fonts-pc)")
endif()
# FreeType reads the font at build time, on the build machine: a cross build
# takes the generator from the build machine's build (cmake/windows.cmake).
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Freetype QUIET)
  if(NOT FREETYPE_FOUND)
    list(APPEND window_missing "FreeType (package libfreetype-dev)")
  endif()
endif()
# The build-time tools alone need no SDL2.
if(NOT MSNEDIT_TOOLS_ONLY)
  # 2.26: the wheel's position (SDL_MouseWheelEvent's mouseX and mouseY).
  find_package(SDL2 2.26 CONFIG QUIET)
  if(NOT TARGET SDL2::SDL2)
    list(APPEND window_missing "SDL2 2.26 or later (package libsdl2-dev)")
  endif()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(ZLIB QUIET)
  if(NOT ZLIB_FOUND)
    list(APPEND window_missing "zlib (package zlib1g-dev)")
  endif()
endif()
# On Linux and the like, the desktop portal's file dialogs over the session bus.
if(NOT WIN32 AND NOT MSNEDIT_TOOLS_ONLY)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(DBUS QUIET IMPORTED_TARGET dbus-1)
  endif()
  if(NOT TARGET PkgConfig::DBUS)
    list(APPEND window_missing "libdbus-1 (package libdbus-1-dev)")
  endif()
endif()
if(window_missing)
  list(JOIN window_missing ", " window_missing)
  if(MSNEDIT_WINDOW STREQUAL ON)
    message(FATAL_ERROR "msnedit-window needs ${window_missing}; tools/install-deps window installs them")
  endif()
  message(STATUS "msnedit-window is skipped: ${window_missing} not found (tools/install-deps window installs them)")
  return()
endif()

# The generator runs on the build machine (console/window/host): in a cross
# build, the one built for it (msnedit_font_gen_command names it either way).
if(CMAKE_CROSSCOMPILING)
  set(msnedit_font_gen_command ${MSNEDIT_HOST_TOOLS}/window-host/msnedit_font_gen)
else()
  add_subdirectory(${CMAKE_SOURCE_DIR}/console/window/host ${CMAKE_BINARY_DIR}/window-host)
  set(msnedit_font_gen_command msnedit_font_gen)
endif()
set(rom_font_source ${CMAKE_BINARY_DIR}/generated/rom_font.cpp)
add_custom_command(OUTPUT ${rom_font_source}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                   COMMAND ${msnedit_font_gen_command} ${rom_font_source} ${MSNEDIT_ROM_FONT}
                   DEPENDS ${msnedit_font_gen_command} ${MSNEDIT_ROM_FONT}
                   COMMENT "Generating the window's glyphs from ${MSNEDIT_ROM_FONT}" VERBATIM)

add_library(msnedit_window_render OBJECT ${CMAKE_SOURCE_DIR}/console/window/framebuffer.cpp
                                         ${CMAKE_SOURCE_DIR}/console/window/question.cpp ${rom_font_source})
target_link_libraries(msnedit_window_render PUBLIC msnedit_console)

# The program's icons, drawn at build time on the build machine: in a cross
# build by the one built for it.
if(CMAKE_CROSSCOMPILING)
  set(msnedit_icon_gen_command ${MSNEDIT_HOST_TOOLS}/msnedit_icon_gen)
  set(msnedit_icon_gen_depends ${msnedit_icon_gen_command})
else()
  add_executable(msnedit_icon_gen ${CMAKE_SOURCE_DIR}/console/window/host/icon_gen.cpp)
  target_link_libraries(msnedit_icon_gen PRIVATE msnedit_window_render ZLIB::ZLIB)
  set(msnedit_icon_gen_command $<TARGET_FILE:msnedit_icon_gen>)
  set(msnedit_icon_gen_depends msnedit_icon_gen)
endif()

# The file of a new mission, for Windows' New menu: written by the editor's
# own writer, on the build machine.
if(CMAKE_CROSSCOMPILING)
  set(msnedit_new_mission_gen_command ${MSNEDIT_HOST_TOOLS}/msnedit_new_mission_gen)
  set(msnedit_new_mission_gen_depends ${msnedit_new_mission_gen_command})
else()
  add_executable(msnedit_new_mission_gen ${CMAKE_SOURCE_DIR}/mission/new_mission_gen.cpp
                                         ${CMAKE_SOURCE_DIR}/mission/writer.cpp ${CMAKE_SOURCE_DIR}/mission/number.cpp
                                         ${CMAKE_SOURCE_DIR}/console/decimal.cpp)
  target_include_directories(msnedit_new_mission_gen PRIVATE ${PROJECT_SOURCE_DIR})
  set(msnedit_new_mission_gen_command $<TARGET_FILE:msnedit_new_mission_gen>)
  set(msnedit_new_mission_gen_depends msnedit_new_mission_gen)
endif()

if(NOT MSNEDIT_TOOLS_ONLY)
  include(${CMAKE_CURRENT_LIST_DIR}/backend.cmake)
endif()
