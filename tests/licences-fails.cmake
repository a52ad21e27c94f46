# The failure path of tests/licences.py: run as the package's test runs
# it, on a copy of the bill of materials whose archive's licence SPDX
# has no identifier of, it must fail with status 1, naming it.
#
# usage: cmake -DPYTHON=python -DBOM=file -DWORK=dir -P licences-fails.cmake
file(READ "${BOM}" bom)
string(JSON bom SET "${bom}" metadata component licenses 0 expression "\"MIT-like\"")
get_filename_component(name "${BOM}" NAME)
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/${name}" "${bom}")
execute_process(COMMAND ${PYTHON} -B ${CMAKE_CURRENT_LIST_DIR}/licences.py ${WORK}/${name}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 1 OR NOT output MATCHES "^${name}: [^\n]*'MIT-like' ")
  message(FATAL_ERROR "licences.py on a bill of the licence MIT-like ends with ${status}, saying:\n${output}")
endif()
