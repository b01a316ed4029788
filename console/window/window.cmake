# The window's picture of the display model, without any graphics library:
# the glyph table generated from the system's VGA console fonts, and the
# frame renderer. Its tests and benchmark too.

# Debian's console-setup-linux: its console fonts are public domain.
set(MSNEDIT_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Directory of the PSF console fonts for the window")
# Every byte takes its picture from the first of these that draws it: the VGA
# font itself; the VGA font of the full Greek set, which has the double box
# lines that Uni2-VGA14 draws only as single ones (and the triangles that
# stand in for the pointers of 0x10 and 0x11); then, for the five pictures
# no VGA font has, the fixed font of the same family.
set(window_fonts Uni2-VGA14 FullGreek-VGA14 Uni2-Fixed14)

find_program(GZIP gzip REQUIRED)
set(font_dir ${CMAKE_BINARY_DIR}/window-fonts)
set(font_files)
foreach(font ${window_fonts})
  set(packed ${MSNEDIT_CONSOLE_FONTS}/${font}.psf.gz)
  if(NOT EXISTS ${packed})
    message(FATAL_ERROR "The window's font ${packed} is missing: install Debian's console-setup-linux "
                        "(tools/install-deps does), or set MSNEDIT_CONSOLE_FONTS.")
  endif()
  add_custom_command(OUTPUT ${font_dir}/${font}.psf
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}
                     COMMAND sh -c "\"$0\" -dc \"$1\" > \"$2\"" ${GZIP} ${packed} ${font_dir}/${font}.psf
                     DEPENDS ${packed} VERBATIM)
  list(APPEND font_files ${font_dir}/${font}.psf)
endforeach()

add_executable(msnedit_font_gen ${CMAKE_SOURCE_DIR}/console/window/font_gen.cpp ${CMAKE_SOURCE_DIR}/console/cp437.cpp)
set(vga_font_source ${CMAKE_BINARY_DIR}/generated/vga_font.cpp)
add_custom_command(OUTPUT ${vga_font_source}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                   COMMAND msnedit_font_gen ${vga_font_source} ${font_files}
                   DEPENDS msnedit_font_gen ${font_files}
                   COMMENT "Generating the window's glyphs from ${window_fonts}" VERBATIM)

add_library(msnedit_window_render OBJECT ${CMAKE_SOURCE_DIR}/console/window/framebuffer.cpp ${vga_font_source})

if(MSNEDIT_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB window_render_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/window/*_test.cpp)
  add_executable(msnedit_window_render_tests ${window_render_tests} ${CMAKE_SOURCE_DIR}/tests/harness.cpp
                                             ${CMAKE_SOURCE_DIR}/tests/window/frame_image.cpp
                                             $<TARGET_OBJECTS:msnedit_window_render> $<TARGET_OBJECTS:msnedit_editor>
                                             $<TARGET_OBJECTS:msnedit_console> $<TARGET_OBJECTS:msnedit_headless>)
  target_link_libraries(msnedit_window_render_tests PRIVATE GTest::gtest GTest::gtest_main)
  gtest_discover_tests(msnedit_window_render_tests DISCOVERY_TIMEOUT 60)

  # A font short of pictures fails the build, naming each one missing.
  add_test(NAME window.font_gen_names_missing_pictures
           COMMAND msnedit_font_gen ${CMAKE_BINARY_DIR}/generated/unused.cpp ${font_dir}/Uni2-VGA14.psf)
  set_tests_properties(window.font_gen_names_missing_pictures PROPERTIES WILL_FAIL TRUE)
  add_test(NAME window.font_gen_names_missing_pictures_message
           COMMAND msnedit_font_gen ${CMAKE_BINARY_DIR}/generated/unused.cpp ${font_dir}/Uni2-VGA14.psf)
  set_tests_properties(window.font_gen_names_missing_pictures_message PROPERTIES PASS_REGULAR_EXPRESSION
                       "0x9E U\\+20A7.*0xBA U\\+2551")

  # A frame as a picture, to look at (not a test).
  add_executable(msnedit_frame_shot ${CMAKE_SOURCE_DIR}/tests/window/frame_shot.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/window/frame_image.cpp ${CMAKE_SOURCE_DIR}/tests/harness.cpp
                                    $<TARGET_OBJECTS:msnedit_window_render> $<TARGET_OBJECTS:msnedit_editor>
                                    $<TARGET_OBJECTS:msnedit_console> $<TARGET_OBJECTS:msnedit_headless>)

  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(msnedit_window_bench ${CMAKE_SOURCE_DIR}/bench/window/frame_bench.cpp
                                        ${CMAKE_SOURCE_DIR}/tests/harness.cpp $<TARGET_OBJECTS:msnedit_window_render>
                                        $<TARGET_OBJECTS:msnedit_editor> $<TARGET_OBJECTS:msnedit_console>
                                        $<TARGET_OBJECTS:msnedit_headless>)
    target_link_libraries(msnedit_window_bench PRIVATE benchmark::benchmark benchmark::benchmark_main)
  endif()
endif()
