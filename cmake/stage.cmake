# Run by CPack once it has staged a package's files, before it archives
# them: whatever the packager's umask, directories and programs get mode
# 0755 and every other file 0644.
function(normalise_modes directory)
  find_program(chmod_program chmod)
  if(chmod_program)
    execute_process(COMMAND ${chmod_program} -R u=rwX,go=rX "${directory}"
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    message(WARNING "No chmod: the modes in the package are the packager's")
  endif()
endfunction()

if(NOT DEFINED CPACK_PACKAGE_FILES)
  normalise_modes("${CPACK_TEMPORARY_DIRECTORY}")
endif()
