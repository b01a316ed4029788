# Read by cpack for each generator: the zip holds one folder, its entries
# dated by the source; the installer has a file name of its own beside the
# zip's.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The same source, the same zip: every entry dated by the source, as it is
  # when the zip is made: the last commit's time, or else that of the top
  # CMakeLists.txt (a tree without git). A SOURCE_DATE_EPOCH of the caller's
  # wins.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C ${CPACK_MSNEDIT_SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE source_date
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0 OR NOT source_date MATCHES "^[0-9]+$")
      file(TIMESTAMP ${CPACK_MSNEDIT_SOURCE_DIR}/CMakeLists.txt source_date "%s" UTC)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${source_date})
  endif()
elseif(CPACK_GENERATOR STREQUAL "NSIS64")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
