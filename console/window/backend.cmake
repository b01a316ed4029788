# The window back end on SDL2 and the program msnedit-window: the same editor
# objects as msnedit, with this back end instead of the terminal's. Only this
# program links SDL2, so a terminal-only install pulls in no graphics libraries.
find_package(Threads REQUIRED)

add_library(msnedit_window OBJECT console/window/window.cpp console/window/events.cpp
                                  console/window/window_manager.cpp console/window/file_dialog.cpp)
target_link_libraries(msnedit_window PUBLIC msnedit_console SDL2::SDL2 Threads::Threads)
# The parts that differ from one system to the next, one file each: the
# session's end and the display's (session_*); Open and Save As, the
# system's own dialogs (file_dialog_*).
if(WIN32)
  target_sources(msnedit_window PRIVATE console/window/session_windows.cpp console/window/file_dialog_windows.cpp)
  target_link_libraries(msnedit_window PUBLIC ole32 shell32 uuid)
else()
  target_sources(msnedit_window PRIVATE console/window/session_posix.cpp console/window/file_dialog_posix.cpp
                                        console/window/file_dialog_portal.cpp)
  # The desktop portal's dialogs, over the session bus.
  target_link_libraries(msnedit_window PUBLIC PkgConfig::DBUS)
endif()
# On X, whether a window manager is there: without one, full screen is the
# window's own doing.
find_package(X11 QUIET)
if(X11_FOUND)
  target_link_libraries(msnedit_window PUBLIC X11::X11)
  target_compile_definitions(msnedit_window PRIVATE MSNEDIT_X11=1)
endif()

add_executable(msnedit-window core/main.cpp)
target_link_libraries(msnedit-window PRIVATE ${msnedit_editor_objects} msnedit_window_render msnedit_window)
target_compile_definitions(msnedit-window PRIVATE MSNEDIT_WINDOW_PROGRAM=1)
if(NOT WIN32)
  install(TARGETS msnedit-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT msnedit-window)
endif()

# Its menu entry, the MIME type of mission files that the entry opens, and
# its icons: one picture drawn at build time for each menu size.
set(icon_sizes 16 24 32 48 64 128 256)
set(icon_dir ${CMAKE_BINARY_DIR}/generated/icons)
set(window_icons)
foreach(size ${icon_sizes})
  list(APPEND window_icons ${icon_dir}/msnedit-window-${size}.png
       ${icon_dir}/application-x-msnedit-mission-${size}.png)
endforeach()
# (and all of them in one icon file, for Windows)
set(windows_icon ${icon_dir}/msnedit-window.ico)
add_custom_command(OUTPUT ${window_icons} ${windows_icon}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
                   COMMAND ${msnedit_icon_gen_command} ${icon_dir}
                   DEPENDS ${msnedit_icon_gen_depends}
                   COMMENT "Drawing the window's icons" VERBATIM)
add_custom_target(msnedit_window_icon ALL DEPENDS ${window_icons})

# On Windows a program of the desktop, without a console window, with its
# manifest (UTF-8 as the active code page, per-monitor DPI awareness), its
# icon and its version as resources.
if(WIN32)
  set_target_properties(msnedit-window PROPERTIES WIN32_EXECUTABLE ON)
  set(msnedit_version_quad "${PROJECT_VERSION}.0")
  string(REPLACE "." "," msnedit_version_commas "${msnedit_version_quad}")
  set(manifest ${CMAKE_BINARY_DIR}/generated/msnedit-window.manifest)
  set(icon ${windows_icon})
  configure_file(console/window/msnedit-window.manifest ${manifest} @ONLY)
  configure_file(console/window/msnedit-window.rc.in ${CMAKE_BINARY_DIR}/generated/msnedit-window.rc @ONLY)
  target_sources(msnedit-window PRIVATE ${CMAKE_BINARY_DIR}/generated/msnedit-window.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/generated/msnedit-window.rc PROPERTIES OBJECT_DEPENDS
                                                                                "${windows_icon};${manifest}")
  # The zip (cmake/packaging.cmake): the program, one file, beside the README,
  # the licence and the notices of everything linked in: SDL2, the font, and
  # the MinGW runtime (libgcc, libstdc++, winpthreads) linked statically.
  # Every licence ends in .txt, which Explorer opens.
  install(TARGETS msnedit-window RUNTIME DESTINATION . COMPONENT msnedit-window)
  # What Explorer's New > Mission copies (cmake/windows-installer.nsh).
  set(new_mission ${CMAKE_BINARY_DIR}/generated/ShellNew/mission.msn)
  add_custom_command(OUTPUT ${new_mission} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/ShellNew
                     COMMAND ${msnedit_new_mission_gen_command} ${new_mission}
                     DEPENDS ${msnedit_new_mission_gen_depends} COMMENT "Writing the file of a new mission" VERBATIM)
  add_custom_target(msnedit_new_mission ALL DEPENDS ${new_mission})
  install(FILES ${new_mission} DESTINATION ShellNew COMPONENT msnedit-window)
  install(FILES README.md DESTINATION . COMPONENT msnedit-window)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT msnedit-window)
  install(FILES ${MSNEDIT_SDL2_CACHE}/install/SDL2-LICENSE.txt DESTINATION notices COMPONENT msnedit-window)
  install(FILES ${MSNEDIT_SDL2_CACHE}/install/SDL2-copyright DESTINATION notices RENAME SDL2-copyright.txt
          COMPONENT msnedit-window)
  install(FILES cmake/debian/rom-font.copyright DESTINATION notices RENAME font-copyright.txt COMPONENT msnedit-window)
  install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION notices RENAME mingw-w64-copyright.txt
          COMPONENT msnedit-window)
  install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION notices RENAME gcc-runtime-copyright.txt
          COMPONENT msnedit-window)
  return()
endif()
foreach(size ${icon_sizes})
  install(FILES ${icon_dir}/msnedit-window-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME msnedit-window.png COMPONENT msnedit-window)
  # A mission file's own, for file managers (named in the MIME file).
  install(FILES ${icon_dir}/application-x-msnedit-mission-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/mimetypes
          RENAME application-x-msnedit-mission.png COMPONENT msnedit-window)
endforeach()
install(FILES console/window/msnedit-window.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT msnedit-window)
install(FILES console/window/msnedit-window.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT msnedit-window)

msnedit_man_page(doc/msnedit.1.in COMPONENT msnedit-window VARIANT window NAME msnedit-window.1)
msnedit_deb_package(
  COMPONENT msnedit-window
  SUMMARY "mission file editor msnedit in a desktop window"
  DESCRIPTION
    "msnedit-window is the same mission file editor as msnedit (the terminal"
    "program, package msnedit), in a window of its own: the same editor, keys,"
    "mouse regions and files, drawn as the 640 x 350 display of 16 colours it"
    "was made for, pixel for pixel, with the glyphs of the IBM EGA's 8 x 14 ROM"
    "font, one-pixel selection bars and a mouse that points at pixels. The"
    "picture is shown at the largest whole scale that fits the window or the"
    "full screen. Ctrl+O and Ctrl+Shift+S open the desktop's file dialogs."
  COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/debian/rom-font.copyright)

