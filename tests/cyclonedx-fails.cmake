# The failure path of tests/cyclonedx.js: run as the package's test runs
# it, on a copy of the bill of materials that the format refuses (a
# hash that is no hex), it must fail with status 1, saying so.
#
# usage: cmake -DNODE=node -DMODULES=dir -DBOM=file -DWORK=dir -P cyclonedx-fails.cmake
file(READ "${BOM}" bom)
string(JSON bom SET "${bom}" metadata component hashes 0 content "\"not hex\"")
get_filename_component(name "${BOM}" NAME)
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/${name}" "${bom}")
execute_process(COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/cyclonedx.js ${MODULES} ${WORK}/${name}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 1 OR NOT output MATCHES "^${name} is not valid CycloneDX 1\\.6:\n.*content")
  message(FATAL_ERROR "cyclonedx.js on a bill whose hash is no hex ends with ${status}, saying:\n${output}")
endif()
