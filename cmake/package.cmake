# Run by CPack once it has made a package. CPack dates a tar's entries
# by SOURCE_DATE_EPOCH already, but a zip's in local time, and both keep
# the packager's user and group and the order in which the directories
# list their files. So each archive is made again from the same staged
# files: sorted, owned by root, dated SOURCE_DATE_EPOCH in UTC. The
# source package is staged here, from the commit itself.
# A Debian package is CPack's own, stage.cmake having set the modes of
# its files, but for its ar members: CPack gives them the modes of its
# own files, which the packager's umask made.
include(${CMAKE_CURRENT_LIST_DIR}/origin.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/epoch.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/stage.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sbom.cmake)
set(ENV{TZ} UTC)
string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)

# CPack goes on to copy the package and write its checksum, even after
# an error here; without the package it stops. So the package is made
# under another name and takes its own only once it is whole, and no
# earlier one is left beside it.
function(discard package)
  get_filename_component(name "${package}" NAME)
  file(REMOVE "${package}" "${CPACK_PACKAGE_DIRECTORY}/${name}"
    "${CPACK_PACKAGE_DIRECTORY}/${name}.sha256" "${CPACK_PACKAGE_DIRECTORY}/${name}.cdx.json"
    "${CPACK_PACKAGE_DIRECTORY}/${name}.cdx.json.sha256")
endfunction()
function(refuse package)
  discard("${package}")
  get_filename_component(name "${package}" NAME)
  # Quoted, so that the semicolons between reasons stay in the message.
  message(FATAL_ERROR "${name}: ${ARGN}")
endfunction()

# Writes the ar header of FILE, as CPack does, with mode 0644, owned by
# root and dated SOURCE_DATE_EPOCH, into HEADER.
function(ar_header header file)
  get_filename_component(name "${file}" NAME)
  file(SIZE "${file}" size)
  set(text "")
  foreach(field IN ITEMS "${name}:16" "$ENV{SOURCE_DATE_EPOCH}:12" "0:6" "0:6" "100644:8"
      "${size}:10")
    string(REGEX MATCH "^(.*):([0-9]+)$" field "${field}")
    string(LENGTH "${CMAKE_MATCH_1}" length)
    math(EXPR pad "${CMAKE_MATCH_2} - ${length}")
    string(REPEAT " " ${pad} blanks)
    string(APPEND text "${CMAKE_MATCH_1}${blanks}")
  endforeach()
  file(WRITE "${header}" "${text}`\n")
endfunction()

function(remake_deb package)
  set(members "${package}.members")
  file(REMOVE_RECURSE "${members}")
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${members}")
  discard("${package}")
  file(GLOB control "${members}/control.tar.*")
  file(GLOB data "${members}/data.tar.*")
  file(WRITE "${members}/magic" "!<arch>\n")
  file(WRITE "${members}/pad" "\n")
  set(parts "${members}/magic")
  foreach(member IN ITEMS "${members}/debian-binary" ${control} ${data})
    ar_header("${member}.header" "${member}")
    list(APPEND parts "${member}.header" "${member}")
    file(SIZE "${member}" size)
    math(EXPR odd "${size} % 2")
    if(odd)
      list(APPEND parts "${members}/pad")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE "${members}.deb"
    COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME "${members}.deb" "${package}")
  # Its bill of materials lists what it installs, and what it depends on.
  file(ARCHIVE_EXTRACT INPUT "${data}" DESTINATION "${members}/data")
  file(ARCHIVE_EXTRACT INPUT "${control}" DESTINATION "${members}/control")
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE RELATIVE "${members}/data" "${members}/data/*")
  list(SORT files)
  bill_of_materials("${package}" "${members}/data" "${files}" "${members}/control/control")
  file(REMOVE_RECURSE "${members}")
endfunction()

# Stages the source package in STAGED and sets ENTRIES to its files.
# From a checkout it holds exactly what the commit holds, and the tree
# may not differ from that; from an unpacked source package, what its
# SOURCE records, which the tree must hold unchanged. Either way SOURCE
# goes in, so that a build of the package needs no git.
function(stage_sources package staged entries)
  file(REMOVE_RECURSE "${staged}")
  set(safe "[A-Za-z0-9._+/-]+")
  set(files "")
  set(bad "")
  if(ORIGIN STREQUAL "checkout")
    set(git ${GIT_PROGRAM} -C "${ORIGIN_TREE}")
    execute_process(COMMAND ${git} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" changed "${changed}")
    if(changed)
      # Each line is two letters of status, a blank and the path.
      list(TRANSFORM changed REPLACE "^.. (.*)$" "\\1")
      list(JOIN changed ", " changed)
      refuse("${package}"
        "the tree differs from its commit in ${changed}, which must be committed first")
    endif()
    if(NOT ORIGIN_COMMIT)
      refuse("${package}" "git names no commit of ${ORIGIN_TREE}")
    endif()
    set(record "commit ${ORIGIN_COMMIT}\ntime ${ORIGIN_TIME}\n")
    execute_process(COMMAND ${git} ls-tree -r --full-tree HEAD
      OUTPUT_VARIABLE tree COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" tree "${tree}")
    foreach(line IN LISTS tree)
      if(NOT line MATCHES "^(100644|100755) blob ([0-9a-f]+)\t(${safe})$")
        string(REGEX REPLACE "^[^\t]*\t" "" line "${line}")
        list(APPEND bad "${line}")
        continue()
      endif()
      set(mode ${CMAKE_MATCH_1})
      set(file "${CMAKE_MATCH_3}")
      get_filename_component(directory "${staged}/${file}" DIRECTORY)
      file(MAKE_DIRECTORY "${directory}")
      execute_process(COMMAND ${git} cat-file blob ${CMAKE_MATCH_2}
        OUTPUT_FILE "${staged}/${file}" COMMAND_ERROR_IS_FATAL ANY)
      file(SHA256 "${staged}/${file}" sum)
      string(APPEND record "file ${mode} ${sum} ${file}\n")
      list(APPEND files "${mode} ${file}")
    endforeach()
    if(bad)
      list(JOIN bad ", " bad)
      set(reason "the commit holds what SOURCE cannot record, a link, a folder of another")
      string(APPEND reason " repository or a name of other characters than A-Z, a-z, 0-9 and ._+/-")
      refuse("${package}" "${reason}: ${bad}")
    endif()
    file(WRITE "${staged}/SOURCE" "${record}")
  elseif(ORIGIN STREQUAL "package")
    list(LENGTH ORIGIN_RECORD length)
    set(number 0)
    foreach(line IN LISTS ORIGIN_RECORD)
      math(EXPR number "${number} + 1")
      if((number EQUAL 1 AND line MATCHES "^commit [0-9a-f]+$")
          OR (number EQUAL 2 AND line MATCHES "^time [0-9]+$"))
        continue()
      elseif(number LESS 3 OR NOT line MATCHES "^file (100644|100755) ([0-9a-f]+) (${safe})$")
        refuse("${package}" "${ORIGIN_TREE}/SOURCE:${number}: not a line of a source package's record")
      endif()
      set(mode ${CMAKE_MATCH_1})
      set(file "${CMAKE_MATCH_3}")
      set(sum "")
      if(EXISTS "${ORIGIN_TREE}/${file}" AND NOT IS_DIRECTORY "${ORIGIN_TREE}/${file}")
        file(SHA256 "${ORIGIN_TREE}/${file}" sum)
      endif()
      if(NOT sum STREQUAL CMAKE_MATCH_2)
        list(APPEND bad "${file}")
        continue()
      endif()
      get_filename_component(directory "${staged}/${file}" DIRECTORY)
      file(MAKE_DIRECTORY "${directory}")
      file(COPY_FILE "${ORIGIN_TREE}/${file}" "${staged}/${file}")
      list(APPEND files "${mode} ${file}")
    endforeach()
    if(length LESS 3)
      refuse("${package}" "${ORIGIN_TREE}/SOURCE records no files")
    endif()
    if(bad)
      list(JOIN bad ", " bad)
      refuse("${package}" "the tree differs from what its SOURCE records in ${bad}")
    endif()
    file(COPY_FILE "${ORIGIN_TREE}/SOURCE" "${staged}/SOURCE")
  else()
    set(reason "${ORIGIN_TREE} is neither the top of a git checkout nor an unpacked")
    refuse("${package}" "${reason} source package, so no commit says what the package holds")
  endif()

  # Each file with the mode git gives it, whatever the umask.
  set(names SOURCE)
  file(CHMOD "${staged}/SOURCE" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  foreach(entry IN LISTS files)
    string(REGEX MATCH "^([0-9]+) (.*)$" entry "${entry}")
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(CMAKE_MATCH_1 STREQUAL "100755")
      list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    file(CHMOD "${staged}/${CMAKE_MATCH_2}" PERMISSIONS ${permissions})
    list(APPEND names "${CMAKE_MATCH_2}")
  endforeach()
  set(${entries} "${names}" PARENT_SCOPE)
endfunction()

# Whether the last test run of the build did not finish, as CTest's own
# record of it says: CTest writes LastTest.log.tmp as it runs, and only a
# run that ends gets its "End testing" line and the name LastTest.log. A
# build whose tests never ran has no record, and the package test, which
# runs inside a test run, names none.
set(tests_unfinished FALSE)
if(CPACK_TESTS_RECORD)
  set(record "${CPACK_TESTS_RECORD}/LastTest.log")
  if(EXISTS "${record}.tmp")
    set(record "${record}.tmp")
  endif()
  if(EXISTS "${record}")
    file(STRINGS "${record}" ended REGEX "^End testing: ")
    if(NOT ended)
      set(tests_unfinished TRUE)
    endif()
  endif()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(CPACK_NOTICES_MISSING AND NOT name MATCHES "-Source\\.tar\\.gz$")
    refuse("${package}"
      "the notices of the code linked into the programs are missing: ${CPACK_NOTICES_MISSING}")
  endif()
  if(CPACK_LINKED_DYNAMICALLY AND name MATCHES "\\.tar\\.gz$" AND NOT name MATCHES "-Source\\.tar\\.gz$")
    refuse("${package}" "${CPACK_LINKED_DYNAMICALLY}")
  endif()
  # CMake's workflow goes on to this step past a ctest that a signal
  # killed. A message that begins with a blank CMake prints as it is,
  # on one line.
  if(tests_unfinished AND NOT name MATCHES "-Source\\.tar\\.gz$")
    discard("${package}")
    message(FATAL_ERROR " ${name}: not packaged, for the last test run of this build "
      "did not finish; run its tests again")
  endif()
  if(name MATCHES "\\.deb$")
    remake_deb("${package}")
    continue()
  endif()
  if(NOT name MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${name}")
  set(sources FALSE)
  if(top MATCHES "-Source$")
    set(sources TRUE)
  endif()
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
  if(missing AND sources)
    # CPack has staged nothing of the sources.
    refuse("${package}" "the source package needs ${missing}")
  elseif(missing)
    message(WARNING "No ${missing}: ${name} is left as CPack made it, not reproducible")
    continue()
  endif()
  discard("${package}")

  set(staged "${CPACK_TOPLEVEL_DIRECTORY}/${top}")
  if(sources)
    stage_sources("${package}" "${staged}" entries)
  else()
    file(GLOB_RECURSE entries LIST_DIRECTORIES TRUE RELATIVE "${staged}" "${staged}/*")
  endif()
  # A zip unpacks into a folder of its own name on Windows, so it holds
  # the files themselves. A tar holds its folder, but the source package
  # no more than what git tracks.
  if(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OR NOT DEFINED CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    list(TRANSFORM entries PREPEND "${top}/")
    if(NOT sources)
      list(APPEND entries "${top}")
    endif()
    set(base "${CPACK_TOPLEVEL_DIRECTORY}")
  else()
    set(base "${staged}")
  endif()
  list(SORT entries)
  list(JOIN entries "\n" list)
  set(list_file "${CPACK_TOPLEVEL_DIRECTORY}/${top}.list")
  file(WRITE "${list_file}" "${list}\n")

  set(run WORKING_DIRECTORY "${base}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${touch_program} -t ${stamp} ${entries} ${run})
  set(made "${CPACK_TOPLEVEL_DIRECTORY}/made-${name}")
  file(REMOVE "${made}")
  if(tools STREQUAL "zip")
    # -X leaves out the owner.
    execute_process(COMMAND ${zip_program} -X -q "${made}" -@
      INPUT_FILE "${list_file}" ${run})
  else()
    execute_process(
      COMMAND ${tar_program} --owner=0 --group=0 --numeric-owner --format=gnu
        --no-recursion -cf - -T "${list_file}"
      COMMAND ${gzip_program} -9n
      OUTPUT_FILE "${made}" ${run})
  endif()
  file(RENAME "${made}" "${package}")
  set(files "")
  foreach(entry IN LISTS entries)
    if(NOT IS_DIRECTORY "${base}/${entry}")
      list(APPEND files "${entry}")
    endif()
  endforeach()
  set(writers "")
  foreach(tool IN LISTS tools)
    list(APPEND writers "${${tool}_program}")
  endforeach()
  bill_of_materials("${package}" "${base}" "${files}" "" WRITERS ${writers})
endforeach()
