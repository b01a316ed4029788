# The window back end on SDL2 and the program msnedit-window: the same editor
# objects as msnedit, with this back end instead of the terminal's. Only this
# program links SDL2, so a terminal-only install pulls in no graphics libraries.
find_package(SDL2 CONFIG)
if(NOT TARGET SDL2::SDL2)
  message(FATAL_ERROR "msnedit-window needs SDL2: install Debian's libsdl2-dev (tools/install-deps does)")
endif()
find_package(Threads REQUIRED)

add_library(msnedit_window OBJECT console/window/window.cpp console/window/events.cpp)
target_link_libraries(msnedit_window PUBLIC SDL2::SDL2)

add_executable(msnedit-window core/main.cpp $<TARGET_OBJECTS:msnedit_editor> $<TARGET_OBJECTS:msnedit_console>
                              $<TARGET_OBJECTS:msnedit_window_render> $<TARGET_OBJECTS:msnedit_window>)
target_compile_definitions(msnedit-window PRIVATE MSNEDIT_WINDOW_PROGRAM=1)
target_link_libraries(msnedit-window PRIVATE SDL2::SDL2 Threads::Threads)
install(TARGETS msnedit-window RUNTIME DESTINATION bin COMPONENT msnedit-window)

# Its menu entry, and its icon: the editor's own start screen, made at build
# time by the editor itself (headless) in an empty directory.
find_package(ZLIB REQUIRED)
add_executable(msnedit_icon_gen console/window/icon_gen.cpp $<TARGET_OBJECTS:msnedit_editor>
                                $<TARGET_OBJECTS:msnedit_console> $<TARGET_OBJECTS:msnedit_headless>
                                $<TARGET_OBJECTS:msnedit_window_render>)
target_link_libraries(msnedit_icon_gen PRIVATE ZLIB::ZLIB)
set(window_icon ${CMAKE_BINARY_DIR}/generated/msnedit-window.png)
set(icon_dir ${CMAKE_BINARY_DIR}/window-icon-dir)
add_custom_command(OUTPUT ${window_icon}
                   COMMAND ${CMAKE_COMMAND} -E rm -rf ${icon_dir}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir} ${CMAKE_BINARY_DIR}/generated
                   COMMAND ${CMAKE_COMMAND} -E chdir ${icon_dir} $<TARGET_FILE:msnedit_icon_gen> ${window_icon}
                   DEPENDS msnedit_icon_gen
                   COMMENT "Making the window's icon from the start screen" VERBATIM)
add_custom_target(msnedit_window_icon ALL DEPENDS ${window_icon})
install(FILES ${window_icon} DESTINATION share/icons/hicolor/256x256/apps COMPONENT msnedit-window)
install(FILES console/window/msnedit-window.desktop DESTINATION share/applications COMPONENT msnedit-window)

# msnedit --window starts the program beside it, or the installed one.
include(GNUInstallDirs)
set_property(SOURCE core/options.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MSNEDIT_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}")

if(MSNEDIT_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB window_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/window/sdl/*_test.cpp)
  add_executable(msnedit_window_tests ${window_tests} $<TARGET_OBJECTS:msnedit_editor>
                                      $<TARGET_OBJECTS:msnedit_console> $<TARGET_OBJECTS:msnedit_window_render>
                                      $<TARGET_OBJECTS:msnedit_window>)
  target_link_libraries(msnedit_window_tests PRIVATE GTest::gtest GTest::gtest_main SDL2::SDL2 Threads::Threads)
  # SDL, Xlib, D-Bus and Mesa keep memory to the end, some of it in libraries
  # already unloaded, where no suppression can name them: under the
  # sanitizers these programs are checked for every fault but leaks.
  set(window_sanitizer_env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1)
  gtest_discover_tests(msnedit_window_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${window_sanitizer_env}")

  add_test(NAME window.option COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/option_test.sh $<TARGET_FILE:msnedit>
                                      ${CMAKE_INSTALL_FULL_BINDIR}/msnedit-window)

  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(msnedit_window_present_bench ${CMAKE_SOURCE_DIR}/bench/window/present_bench.cpp
                                                $<TARGET_OBJECTS:msnedit_console> $<TARGET_OBJECTS:msnedit_window_render>
                                                $<TARGET_OBJECTS:msnedit_window>)
    target_link_libraries(msnedit_window_present_bench PRIVATE benchmark::benchmark benchmark::benchmark_main
                                                               SDL2::SDL2 Threads::Threads)
  endif()

  # The real program in a real X server, with the frame it should show, and
  # the close button's message as a window manager sends it.
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  find_program(XWD xwd)
  find_program(MAGICK_COMPARE compare)
  find_package(X11)
  if(XVFB AND XDOTOOL AND XWD AND MAGICK_COMPARE AND X11_FOUND)
    add_executable(msnedit_expected_frame ${CMAKE_SOURCE_DIR}/tests/window/expected_frame.cpp
                                          ${CMAKE_SOURCE_DIR}/tests/window/frame_image.cpp ${CMAKE_SOURCE_DIR}/tests/harness.cpp
                                          $<TARGET_OBJECTS:msnedit_window_render> $<TARGET_OBJECTS:msnedit_editor>
                                          $<TARGET_OBJECTS:msnedit_console> $<TARGET_OBJECTS:msnedit_headless>)
    add_executable(msnedit_close_window ${CMAKE_SOURCE_DIR}/tests/window/close_window.cpp)
    target_include_directories(msnedit_close_window PRIVATE ${X11_INCLUDE_DIR})
    target_link_libraries(msnedit_close_window PRIVATE ${X11_LIBRARIES})
    if(X11_XTest_FOUND)
      add_executable(msnedit_window_probe ${CMAKE_SOURCE_DIR}/bench/window/window_probe.cpp)
      target_include_directories(msnedit_window_probe PRIVATE ${X11_INCLUDE_DIR} ${X11_XTest_INCLUDE_PATH})
      target_link_libraries(msnedit_window_probe PRIVATE ${X11_LIBRARIES} ${X11_XTest_LIB})
    endif()
    add_test(NAME window.xvfb COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/xvfb_test.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(window.xvfb PROPERTIES TIMEOUT 180 LABELS window
                                                ENVIRONMENT "LC_ALL=C.UTF-8;${window_sanitizer_env}")
  endif()
endif()
