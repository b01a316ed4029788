# The window's picture of the display model, without any graphics library:
# the glyph table generated from the system's VGA console fonts, and the
# frame renderer. Then the back end and its program (backend.cmake).
#
# The window is built where what it needs is found (MSNEDIT_WINDOW AUTO), or
# always (ON: configure fails naming what is missing), or never (OFF); the
# terminal program needs none of it.
set(MSNEDIT_WINDOW AUTO CACHE STRING "Build msnedit-window, the desktop window: AUTO, ON or OFF")
set_property(CACHE MSNEDIT_WINDOW PROPERTY STRINGS AUTO ON OFF)
if(MSNEDIT_WINDOW STREQUAL OFF)
  return()
endif()

# Debian's console-setup-linux: its console fonts are public domain.
set(MSNEDIT_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Directory of the PSF console fonts for the window")
# Every byte takes its picture from the first of these that draws it: the VGA
# font itself; the VGA font of the full Greek set, which has the double box
# lines that Uni2-VGA14 draws only as single ones (and the triangles that
# stand in for the pointers of 0x10 and 0x11); then, for the five pictures
# no VGA font has, the fixed font of the same family.
set(window_fonts Uni2-VGA14 FullGreek-VGA14 Uni2-Fixed14)

set(window_missing)
foreach(font ${window_fonts})
  if(NOT EXISTS ${MSNEDIT_CONSOLE_FONTS}/${font}.psf.gz)
    list(APPEND window_missing "the font ${MSNEDIT_CONSOLE_FONTS}/${font}.psf.gz (package console-setup-linux)")
  endif()
endforeach()
find_program(GZIP gzip)
if(NOT GZIP)
  list(APPEND window_missing "gzip")
endif()
find_package(SDL2 CONFIG QUIET)
if(NOT TARGET SDL2::SDL2)
  list(APPEND window_missing "SDL2 (package libsdl2-dev)")
endif()
find_package(ZLIB QUIET)
if(NOT ZLIB_FOUND)
  list(APPEND window_missing "zlib (package zlib1g-dev)")
endif()
if(window_missing)
  list(JOIN window_missing ", " window_missing)
  if(MSNEDIT_WINDOW STREQUAL ON)
    message(FATAL_ERROR "msnedit-window needs ${window_missing}; tools/install-deps window installs them")
  endif()
  message(STATUS "msnedit-window is skipped: ${window_missing} not found (tools/install-deps window installs them)")
  return()
endif()

set(font_dir ${CMAKE_BINARY_DIR}/window-fonts)
set(font_files)
foreach(font ${window_fonts})
  set(packed ${MSNEDIT_CONSOLE_FONTS}/${font}.psf.gz)
  add_custom_command(OUTPUT ${font_dir}/${font}.psf
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}
                     COMMAND sh -c "\"$0\" -dc \"$1\" > \"$2\"" ${GZIP} ${packed} ${font_dir}/${font}.psf
                     DEPENDS ${packed} VERBATIM)
  list(APPEND font_files ${font_dir}/${font}.psf)
endforeach()

add_executable(msnedit_font_gen ${CMAKE_SOURCE_DIR}/console/window/font_gen.cpp ${CMAKE_SOURCE_DIR}/console/cp437.cpp
                                ${CMAKE_SOURCE_DIR}/console/utf8.cpp)
set(vga_font_source ${CMAKE_BINARY_DIR}/generated/vga_font.cpp)
add_custom_command(OUTPUT ${vga_font_source}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                   COMMAND msnedit_font_gen ${vga_font_source} ${font_files}
                   DEPENDS msnedit_font_gen ${font_files}
                   COMMENT "Generating the window's glyphs from ${window_fonts}" VERBATIM)

add_library(msnedit_window_render OBJECT ${CMAKE_SOURCE_DIR}/console/window/framebuffer.cpp
                                         ${CMAKE_SOURCE_DIR}/console/window/question.cpp ${vga_font_source})

include(${CMAKE_CURRENT_LIST_DIR}/backend.cmake)
