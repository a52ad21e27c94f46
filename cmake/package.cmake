# Run by CPack once it has made a package. CPack dates a tar's entries
# by SOURCE_DATE_EPOCH already, but a zip's in local time, and both keep
# the packager's user and group and the order in which the directories
# list their files. So each archive is made again from the same staged
# files: sorted, owned by root, with one mode per kind of file, dated
# SOURCE_DATE_EPOCH in UTC. A Debian package is CPack's own.
include(${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)
set(ENV{TZ} UTC)
string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${name}")
  if(name MATCHES "\\.tar\\.gz$")
    set(tools tar gzip)
  else()
    set(tools zip)
  endif()
  set(missing "")
  foreach(tool IN ITEMS chmod touch ${tools})
    find_program(${tool}_program ${tool})
    if(NOT ${tool}_program)
      list(APPEND missing ${tool})
    endif()
  endforeach()
  if(missing)
    message(WARNING "No ${missing}: ${name} is left as CPack made it, not reproducible")
    continue()
  endif()

  # Of the sources, only what git tracks, where they are a git checkout;
  # of anything else, all that was staged.
  set(entries "")
  if(top MATCHES "-Source$")
    execute_process(COMMAND git -C "${CMAKE_CURRENT_LIST_DIR}/.." ls-files
      OUTPUT_VARIABLE tracked RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      string(REGEX MATCHALL "[^\n]+" tracked "${tracked}")
      list(TRANSFORM tracked PREPEND "${top}/" OUTPUT_VARIABLE entries)
    endif()
  endif()
  if(NOT entries)
    file(GLOB_RECURSE entries LIST_DIRECTORIES TRUE
      RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}" "${CPACK_TOPLEVEL_DIRECTORY}/${top}/*")
    list(APPEND entries "${top}")
  endif()
  list(SORT entries)
  list(JOIN entries "\n" list)
  file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/${top}.list" "${list}\n")

  set(run WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${chmod_program} -R u+w,go-w,a+rX "${top}" ${run})
  execute_process(COMMAND ${touch_program} -t ${stamp} ${entries} ${run})
  file(REMOVE "${package}")
  if(tools STREQUAL "zip")
    # -X leaves out the owner.
    execute_process(COMMAND ${zip_program} -X -q "${package}" -@
      INPUT_FILE "${top}.list" ${run})
  else()
    execute_process(
      COMMAND ${tar_program} --owner=0 --group=0 --numeric-owner --format=gnu
        --no-recursion -cf - -T "${top}.list"
      COMMAND ${gzip_program} -9n
      OUTPUT_FILE "${package}" ${run})
  endif()
endforeach()
