# The Debian package, made by CMake's own packaging: cpack -G DEB in a build
# directory. It holds what the install rules install, under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME msnedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "msnedit developers <msnedit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen terminal editor for game mission files (.msn)")
set(CPACK_PACKAGE_DESCRIPTION
    "msnedit edits the mission files of a game in an 80x25 terminal: pick level names (.rdl) \
from a catalogue of the current directory, place them into the mission's level list and \
secret-level list, set the title and the type, and save the .msn file. Keyboard and mouse.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The dependencies are read from the binary itself where dpkg-shlibdeps
# (dpkg-dev) is at hand, with the versions its symbols need; otherwise the
# libraries it links are named without versions.
find_program(MSNEDIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MSNEDIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the .deb names its dependencies without versions")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6")
endif()

include(CPack)
