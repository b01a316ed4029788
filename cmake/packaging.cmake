# The Debian packages, made by CMake's own packaging from one build:
#   cpack -G DEB --config BUILD/CPackConfig.cmake
# Every program is an install component and becomes one package of the same
# name, installed under /usr; `cmake --install` installs all of them.
#
#   msnedit_man_page(SOURCE COMPONENT name [VARIANT terminal|window] [NAME page])
#     the manual page of the template SOURCE (PAGE.in, with @PROJECT_VERSION@
#     filled in), gzipped; with
#     VARIANT, the page of that variant of a source that holds several
#   msnedit_deb_package(COMPONENT name SUMMARY text DESCRIPTION line...
#                       [DOCS file...] [COPYRIGHT stanza-file...] [DEPENDS text])
#     the package of the component: DESCRIPTION gives the lines of the long
#     description (at most 79 characters each, no semicolon), DOCS go to its
#     /usr/share/doc/NAME, each COPYRIGHT file holds one DEP-5 stanza (a
#     "Files:" paragraph with its "License:"; its own "License:" paragraph too
#     where the licence is not the project's Expat) for files that are not the
#     project's own, DEPENDS is the Depends line where dpkg-shlibdeps is missing
#   msnedit_write_packages()
#     at the end of the top-level CMakeLists.txt, once every package is named

set(MSNEDIT_CONTACT "msnedit developers <msnedit@example.org>")
# The package's own revision, for a packaging change without a new version.
set(MSNEDIT_DEB_RELEASE 1)

find_program(MSNEDIT_GZIP gzip)
if(NOT MSNEDIT_GZIP)
  message(FATAL_ERROR "gzip not found: it compresses the manual pages")
endif()

function(msnedit_man_page source)
  cmake_parse_arguments(MAN "" "COMPONENT;VARIANT;NAME" "" ${ARGN})
  # A template (PAGE.in) gives the page PAGE.
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  if(MAN_NAME)
    set(name ${MAN_NAME})
  endif()
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${name})
  set(page ${PROJECT_BINARY_DIR}/doc/${name})
  set(input ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  if(MAN_VARIANT)
    # One source, several pages: the lines between ".\" VARIANT{" and ".\" }"
    # belong to that variant's page alone.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
    file(READ ${input} text)
    set(close ".\\\" }\n")
    string(LENGTH "${close}" close_length)
    foreach(variant terminal window)
      set(open ".\\\" ${variant}{\n")
      string(LENGTH "${open}" open_length)
      while(TRUE)
        string(FIND "${text}" "${open}" start)
        if(start EQUAL -1)
          break()
        endif()
        string(SUBSTRING "${text}" 0 ${start} before)
        math(EXPR body_start "${start} + ${open_length}")
        string(SUBSTRING "${text}" ${body_start} -1 rest)
        string(FIND "${rest}" "${close}" stop)
        if(stop EQUAL -1)
          message(FATAL_ERROR "${source}: a ${variant}{ block without its end")
        endif()
        string(SUBSTRING "${rest}" 0 ${stop} body)
        math(EXPR tail_start "${stop} + ${close_length}")
        string(SUBSTRING "${rest}" ${tail_start} -1 tail)
        if(variant STREQUAL MAN_VARIANT)
          set(text "${before}${body}${tail}")
        else()
          set(text "${before}${tail}")
        endif()
      endwhile()
    endforeach()
    set(input ${page}.in)
    file(WRITE ${input} "${text}")
  endif()
  configure_file(${input} ${page} @ONLY)
  # -n: no name or time stamp inside, so that equal pages give equal bytes.
  add_custom_command(OUTPUT ${page}.gz COMMAND ${MSNEDIT_GZIP} -9n -c ${page} > ${page}.gz DEPENDS ${page}
                     VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${MAN_COMPONENT})
endfunction()

function(msnedit_deb_package)
  if(WIN32)
    return()  # Debian packages are for Linux
  endif()
  cmake_parse_arguments(DEB "" "COMPONENT;SUMMARY;DEPENDS" "DESCRIPTION;DOCS;COPYRIGHT" ${ARGN})
  set(package ${DEB_COMPONENT})
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  set(out ${PROJECT_BINARY_DIR}/debian/${package})

  foreach(line ${DEB_DESCRIPTION})
    string(LENGTH "${line}" length)
    if(length GREATER 79 OR length EQUAL 0)
      message(FATAL_ERROR "package ${package}: description line empty or longer than 79 characters: ${line}")
    endif()
  endforeach()
  list(JOIN DEB_DESCRIPTION "\n" description)
  set_property(GLOBAL APPEND PROPERTY MSNEDIT_DEB_COMPONENTS ${package})
  set_property(GLOBAL PROPERTY MSNEDIT_DEB_${package}_DESCRIPTION "${DEB_SUMMARY}\n${description}")
  set_property(GLOBAL PROPERTY MSNEDIT_DEB_${package}_DEPENDS "${DEB_DEPENDS}")

  # The copyright file (machine-readable, DEP-5): the project's own files,
  # then the stanzas for other files, then the text of the project's licence.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" terms "${licence}")
  string(REGEX MATCH "Copyright \\(c\\) [^\n]*" holder "${licence}")
  string(REPLACE "Copyright (c) " "" holder "${holder}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  # One string, never a list: a licence's semicolons must stay.
  string(CONCAT copyright
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: ${PROJECT_NAME}\n"
         "Upstream-Contact: ${MSNEDIT_CONTACT}\n"
         "\n"
         "Files: *\n"
         "Copyright: ${holder}\n"
         "License: Expat\n")
  foreach(stanza ${DEB_COPYRIGHT})
    file(READ ${stanza} text)
    string(STRIP "${text}" text)
    string(APPEND copyright "\n${text}\n")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stanza})
  endforeach()
  string(APPEND copyright "\nLicense: Expat\n ${terms}\n")
  file(CONFIGURE OUTPUT ${out}/copyright CONTENT "${copyright}" @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                        ${PROJECT_SOURCE_DIR}/LICENSE)

  # The Debian changelog: one entry for this version, dated at configure time
  # (or by SOURCE_DATE_EPOCH, for a reproducible package).
  set(DEB_PACKAGE ${package})
  set(DEB_VERSION ${PROJECT_VERSION}-${MSNEDIT_DEB_RELEASE})
  string(TIMESTAMP DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${out}/changelog.Debian @ONLY)
  add_custom_command(OUTPUT ${out}/changelog.Debian.gz
                     COMMAND ${MSNEDIT_GZIP} -9n -c ${out}/changelog.Debian > ${out}/changelog.Debian.gz
                     DEPENDS ${out}/changelog.Debian VERBATIM)
  add_custom_target(deb_${package}_changelog ALL DEPENDS ${out}/changelog.Debian.gz)
  # What lintian may rightly say of a package that is not Debian's own; each
  # override with its reason on the line above it.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides.in ${out}/lintian-overrides @ONLY)

  # Only in the package: a plain install has LICENSE in its place.
  install(FILES ${out}/copyright ${out}/changelog.Debian.gz DESTINATION ${docdir} COMPONENT ${package}
          EXCLUDE_FROM_ALL)
  install(FILES ${out}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${package} COMPONENT ${package} EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docdir} COMPONENT ${package}-license)
  if(DEB_DOCS)
    install(FILES ${DEB_DOCS} DESTINATION ${docdir} COMPONENT ${package})
  endif()
endfunction()

# The installer: 64-bit and Unicode (a 32-bit one cannot run where wine has no
# 32-bit side), one piece (CPack's components become NSIS identifiers, where
# "-" is not allowed), under Program Files, with a Start menu entry, the .msn
# file association and an uninstaller; cmake/windows-installer.nsh holds the
# NSIS commands of its own.
macro(msnedit_nsis_installer)
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_PACKAGE_VENDOR msnedit)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY msnedit)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY msnedit)
  set(CPACK_NSIS_PACKAGE_NAME msnedit)
  set(CPACK_NSIS_DISPLAY_NAME msnedit)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_NSIS_MUI_ICON ${windows_icon})
  set(CPACK_NSIS_MUI_UNIICON ${windows_icon})
  set(CPACK_NSIS_INSTALLED_ICON_NAME msnedit-window.exe)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  # No removal of an older version first: where its folder is gone, CPack's
  # script asks about the failure even when silent (/S), and waits for good.
  set(CPACK_NSIS_DEFINES
      "Target amd64-unicode\n!define MSNEDIT_VERSION \"${PROJECT_VERSION}\"\n!define MSNEDIT_COPYRIGHT \"${MSNEDIT_COPYRIGHT}\"\n!include \"${PROJECT_SOURCE_DIR}/cmake/windows-installer.nsh\"")
  set(CPACK_NSIS_CREATE_ICONS_EXTRA "!insertmacro msnedit_start_menu")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete \"$SMPROGRAMS\\$MUI_TEMP\\msnedit.lnk\"")
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro msnedit_associate\n!insertmacro msnedit_shell_new\n!insertmacro msnedit_uninstall_entry")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro msnedit_shell_new_removed\n!insertmacro msnedit_unassociate")
  # The last page offers to start the editor (which then works in Documents).
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN msnedit-window.exe)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  set(CPACK_NSIS_EXECUTABLE ${MSNEDIT_MAKENSIS})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/windows-cpack.cmake)
endmacro()

function(msnedit_write_packages)
  # On Windows a zip and an installer, with the same files:
  # `cmake --build --preset windows --target package`.
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME msnedit-window)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_FILE_NAME msnedit-window-${PROJECT_VERSION}-windows-x64)
    set(CPACK_STRIP_FILES ON)
    # The zip's entries are dated by the source (cmake/windows-cpack.cmake).
    set(CPACK_MSNEDIT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    # The values below reach the NSIS script as they are written here.
    set(CPACK_VERBATIM_VARIABLES ON)
    find_program(MSNEDIT_MAKENSIS makensis)
    if(MSNEDIT_MAKENSIS)
      list(APPEND CPACK_GENERATOR NSIS64)
      msnedit_nsis_installer()
    else()
      message(STATUS "makensis not found (package nsis): the package target makes the zip alone")
    endif()
    include(CPack)
    return()
  endif()
  get_property(packages GLOBAL PROPERTY MSNEDIT_DEB_COMPONENTS)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "${MSNEDIT_CONTACT}")
  # No CPACK_PACKAGE_DESCRIPTION_SUMMARY (and no DESCRIPTION in project()):
  # CPack would put it above each package's own summary.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_COMPONENTS_ALL ${packages})
  set(CPACK_DEB_COMPONENT_INSTALL ON)

  set(CPACK_DEBIAN_PACKAGE_RELEASE ${MSNEDIT_DEB_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MSNEDIT_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION editors)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # 0755 and 0644 whatever the builder's umask, as Debian wants them.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # The dependencies are read from the binaries themselves where
  # dpkg-shlibdeps (dpkg-dev) is at hand, with the versions their symbols
  # need; otherwise each package names its own, without versions.
  find_program(MSNEDIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(MSNEDIT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the .deb names its dependencies without versions")
  endif()

  foreach(package ${packages})
    string(TOUPPER ${package} c)
    get_property(description GLOBAL PROPERTY MSNEDIT_DEB_${package}_DESCRIPTION)
    get_property(depends GLOBAL PROPERTY MSNEDIT_DEB_${package}_DEPENDS)
    set(CPACK_DEBIAN_${c}_PACKAGE_NAME ${package})
    set(CPACK_DEBIAN_${c}_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_${c}_DESCRIPTION "${description}")
    if(NOT MSNEDIT_DPKG_SHLIBDEPS)
      set(CPACK_DEBIAN_${c}_PACKAGE_DEPENDS "${depends}")
    endif()
    # The same editor in each: each suggests the others.
    set(others ${packages})
    list(REMOVE_ITEM others ${package})
    if(others)
      list(JOIN others ", " others)
      set(CPACK_DEBIAN_${c}_PACKAGE_SUGGESTS "${others}")
    endif()
  endforeach()

  include(CPack)
endfunction()
