# Sets SOURCE_DATE_EPOCH, unless the caller has, to the time of the commit
# being built, so that whatever records a time (strip stamping a Windows
# executable, the entries of a package) records the same one everywhere.
# Outside a git checkout, the time of this file stands in for it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CMAKE_CURRENT_LIST_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CMAKE_CURRENT_LIST_FILE}" epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
