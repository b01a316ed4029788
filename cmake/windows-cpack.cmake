# Read by cpack for each generator: the zip holds one folder, its entries
# dated by the source; the installer has a file name of its own beside the
# zip's.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The same source, the same zip: every entry dated by the source.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_MSNEDIT_SOURCE_DATE_EPOCH})
  endif()
elseif(CPACK_GENERATOR STREQUAL "NSIS64")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
